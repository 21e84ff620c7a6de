/*
 * Splits long audio by walking through each clip and choosing one cut per step, so that a chunk
 * starts where the one before it ended. The voice detector is asked only about the second half of
 * a window, which keeps chunks from becoming very short. What is left near the end of a clip is
 * handled after the walk.
 */
#include "Quarlek/Chunking/VADAudioChunker.h"

#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/VAD/EnergyVAD.h"

#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <stdexcept>

namespace quarlek {

VADAudioChunker::VADAudioChunker(int64_t windowPadding, std::shared_ptr<const VoiceActivityDetector> vad)
    : windowPadding_(windowPadding)
    , vad_(vad ? std::move(vad) : std::make_shared<EnergyVAD>())
{
}

std::vector<AudioChunk> VADAudioChunker::chunkAll(const std::vector<float>& audioArray, int64_t maxChunkLength,
    const std::optional<DecodingOptions>& decodeOptions) const
{
    if (maxChunkLength <= 0)
        throw std::invalid_argument("VADAudioChunker: the largest chunk length must be positive");
    const auto total = int64_t(audioArray.size());
    // Audio that fits in one chunk is returned whole at offset 0, whatever clip times the options
    // hold; empty audio gives one empty chunk.
    if (maxChunkLength >= total)
        return {AudioChunk{0, audioArray}};

    auto samples = [&](int64_t from, int64_t to) {
        return std::vector<float>(audioArray.begin() + from, audioArray.begin() + to);
    };
    std::vector<AudioChunk> chunks;
    const auto clips = decodeOptions.value_or(DecodingOptions{}).seekClips(total);
    for (const auto& [clipStart, clipEnd] : clips) {
        // Marks where this clip's chunks begin, so that its remainder can't be attached to a chunk
        // of the clip before.
        const std::size_t firstOfClip = chunks.size();
        int64_t position = clipStart;
        while (position < clipEnd - windowPadding_) {
            if (position >= total || position < 0)
                throw WhisperError::audioProcessingFailed("startIndex is outside the buffer size");
            int64_t end = 0;
            // The rest of the clip fits in one chunk, so no pause is looked for.
            if (position + maxChunkLength >= clipEnd) {
                end = std::min(clipEnd, total);
            } else {
                const int64_t windowEnd = std::min(position + maxChunkLength, total);
                const int64_t middle = position + (windowEnd - position) / 2;
                const auto activity = vad_->voiceActivity(samples(middle, windowEnd));
                if (const auto silence = VoiceActivityDetector::findLongestSilence(activity)) {
                    // Frames count from the middle of the window. From position 0 with a window of
                    // 480000, middle is 240000; a silence from frame 10 to 20 has its centre at
                    // 15, and with 1600 samples per frame the cut falls at 240000 + 24000 =
                    // 264000.
                    const int64_t middleFrame = silence->startIndex + (silence->endIndex - silence->startIndex) / 2;
                    end = middle + middleFrame * vad_->frameLengthSamples();
                } else {
                    end = windowEnd;
                }
            }
            // A cut that doesn't advance would repeat the same window forever.
            if (end <= position)
                break;
            Logging::debug("Found chunk from ", platform::fixedText(float(position) / 16000.0f, 2), " to ",
                platform::fixedText(float(end) / 16000.0f, 2));
            chunks.push_back(AudioChunk{position, samples(position, end)});
            position = end;
        }
        // The short stretch left after the last cut is speech too: it joins
        // the clip's last chunk, or is a chunk of its own when the clip has none.
        const int64_t remainderEnd = std::min(clipEnd, total);
        if (position >= 0 && position < remainderEnd) {
            if (chunks.size() > firstOfClip) {
                auto& last = chunks.back();
                last.audioSamples.insert(last.audioSamples.end(), audioArray.begin() + position,
                    audioArray.begin() + remainderEnd);
            } else {
                chunks.push_back(AudioChunk{position, samples(position, remainderEnd)});
            }
        }
    }
    return chunks;
}

} // namespace quarlek
