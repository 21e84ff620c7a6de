#include "ZerrantAudio/Diarizer/Streaming/SortformerStreamingState.h"

#include <algorithm>

namespace zerrant {

SortformerStreamingState::SortformerStreamingState(const SortformerConfig& config)
    : meanSilenceEmbedding(static_cast<size_t>(config.preEncoderDims), 0.0f)
{
    spkcache.reserve(static_cast<size_t>((config.spkcacheLen + config.spkcacheUpdatePeriod) * config.preEncoderDims));
    fifo.reserve(static_cast<size_t>((config.fifoLen + config.chunkLen) * config.preEncoderDims));
}

void SortformerStreamingState::clear()
{
    spkcache.clear();
    fifo.clear();
    spkcacheLength = 0;
    fifoLength = 0;
    silenceFrameCount = 0;
    spkcachePreds.reset();
    fifoPreds.reset();
    std::fill(meanSilenceEmbedding.begin(), meanSilenceEmbedding.end(), 0.0f);
}

} // namespace zerrant
