#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"
#include "ZerrantAudio/TTS/Magpie/MagpiePhonemeTokens.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSpeaker.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesisOptions.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesisResult.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTextChunk.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizedText.h"

#include "Platform/ML/CompiledModel.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zerrant {

class MagpieKvCache;
class MagpieModelStore;
class MagpieTokenizer;

// One synthesis from text (or ready ids) to 22050 Hz samples: chunks,
// tokens, the decoding loop per chunk, the nanocodec decoder (chunk i − 1 in
// the background while chunk i is generated), pauses, peak normalisation.
// Calls run one at a time; a failing call cancels and joins its background
// decode before it throws, so no work outlives it.
class MagpieSynthesizer {
public:
    struct ChunkFrames {
        std::vector<std::vector<int32_t>> codebookRows;
        int64_t numFrames = 0;
        bool finishedOnEos = false;
        double textEncoderSeconds = 0;
        double prefillSeconds = 0;
        double arLoopSeconds = 0;
        double decoderStepSeconds = 0;
        double samplerSeconds = 0;
    };
    struct NanocodecJobResult {
        int64_t chunkIndex = 0;
        std::vector<float> samples;
        double seconds = 0;
    };

    MagpieSynthesizer(std::shared_ptr<MagpieModelStore> store, std::shared_ptr<MagpieTokenizer> tokenizer);

    void warmup();
    MagpieSynthesisResult synthesize(std::string_view text, MagpieSpeaker speaker, MagpieLanguage language,
        const MagpieSynthesisOptions& options);
    MagpieSynthesisResult synthesize(const MagpiePhonemeTokens& phonemes, MagpieSpeaker speaker,
        const MagpieSynthesisOptions& options);
    MagpieSynthesisResult synthesize(const MagpieTokenizedText& tokenized, MagpieSpeaker speaker,
        const MagpieSynthesisOptions& options);

    // The decoding loop of one chunk. Ends on the end-of-speech code, the
    // step budget, or a full decoder cache (with a warning).
    ChunkFrames generateFrames(const MagpieTokenizedText& tokenized, MagpieSpeaker speaker,
        const MagpieSynthesisOptions& options) const;
    std::pair<platform::MultiArray, platform::MultiArray> runTextEncoder(const std::vector<int32_t>& paddedIds,
        const std::vector<float>& mask, int64_t realLength, int64_t textLength, const platform::CompiledModel& model) const;
    std::vector<float> runDecoderStep(const platform::MultiArray& audioEmbed, const platform::MultiArray& encoderOutput,
        const platform::MultiArray& encoderMask, MagpieKvCache& cache, platform::MultiArray& hiddenBuffer, int64_t dModel,
        const platform::CompiledModel& model) const;
    static std::optional<platform::MultiArray> makeUnconditionalHiddenBuffer(int64_t dModel);

    static void peakNormalize(std::vector<float>& samples);

private:
    MagpieSynthesisResult synthesizeTokenized(const MagpieTokenizedText& tokenized, MagpieSpeaker speaker,
        const MagpieSynthesisOptions& options);
    MagpieSynthesisResult synthesizeChunks(const std::vector<MagpieTextChunk>& chunks, MagpieSpeaker speaker,
        MagpieLanguage language, const MagpieSynthesisOptions& options);

    AppLogger logger_{"MagpieSynthesizer"};
    std::shared_ptr<MagpieModelStore> store_;
    std::shared_ptr<MagpieTokenizer> tokenizer_;
    std::mutex mutex_;
};

} // namespace zerrant
