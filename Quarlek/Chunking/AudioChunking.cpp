/*
 * Shifts the results of separately transcribed chunks by the place of their chunk in the whole
 * audio and joins them into one list. The returned pointers are the ones passed in, so other
 * holders of a result see the moved times too.
 */
#include "Quarlek/Chunking/AudioChunking.h"

#include "Platform/Values/ExceptionText.h"
#include "Quarlek/Results/TranscriptionUtilities.h"
#include "Quarlek/Support/Logging.h"

#include <stdexcept>

namespace quarlek {

std::vector<std::shared_ptr<TranscriptionResult>> AudioChunking::updateSeekOffsetsForResults(
    const std::vector<ChunkTranscription>& chunkedResults, const std::vector<AudioChunk>& audioChunks)
{
    std::vector<std::shared_ptr<TranscriptionResult>> merged;
    for (std::size_t i = 0; i < chunkedResults.size(); ++i) {
        const auto& entry = chunkedResults[i];
        if (entry.error) {
            Logging::debug("Error transcribing chunk ", i, ": ", platform::exceptionText(entry.error));
            continue;
        }
        if (entry.results.empty())
            continue;
        if (i >= audioChunks.size()) {
            Logging::error("No audio chunk for the results of chunk ", i);
            continue;
        }
        // Sample offset to seconds at 16 kHz: a chunk that starts at sample 480000 moves its
        // results by 30 s.
        const float seekTime = float(audioChunks[i].seekOffsetIndex) / 16000.0f;
        for (const auto& result : entry.results) {
            // Segments are changed in a local value and take effect in the result only through the
            // set call below.
            auto segments = result->segments.get();
            for (auto& segment : segments)
                segment = TranscriptionUtilities::updateSegmentTimings(std::move(segment), seekTime);
            result->seekTime.set(seekTime);
            result->segments.set(std::move(segments));
            merged.push_back(result);
        }
    }
    return merged;
}

} // namespace quarlek
