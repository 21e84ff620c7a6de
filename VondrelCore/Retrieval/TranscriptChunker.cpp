/*
 * Splits a recording's turns into windows, by default overlapping, and renders each as one chunk
 * of text carrying the speaker label found most often in it. The cutting loop walks the start
 * positions and asks for the dominant label of each window it keeps; nothing is held between
 * calls.
 */
#include "VondrelCore/Retrieval/TranscriptChunker.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace vondrel::TranscriptChunker {

std::vector<TranscriptChunk> chunk(std::span<const TranscriptTurn> turns, const platform::Uuid& recordingID,
    const std::string& title, platform::Date date, int windowSize, int overlap)
{
    if (windowSize < 1)
        throw std::invalid_argument("A chunk window holds at least one turn.");
    std::vector<TranscriptChunk> chunks;
    const int64_t count = static_cast<int64_t>(turns.size());
    // With the defaults 3 and 1, windows start at turns 0, 2, 4 and so on. The floor of 1 keeps
    // the loop advancing when overlap reaches windowSize.
    const int64_t step = std::max<int64_t>(int64_t(windowSize) - overlap, 1);
    for (int64_t start = 0; start < count; start += step) {
        const int64_t end = std::min(start + windowSize - 1, count - 1);
        // With 5 turns and the defaults, 0-2 and 2-4 are kept; start 4 would give only 4-4, which
        // the last chunk already covers.
        if (!chunks.empty() && chunks.back().turnIndices.upper >= end)
            continue;
        const auto window = turns.subspan(size_t(start), size_t(end - start + 1));
        std::string text;
        for (const TranscriptTurn& turn : window) {
            if (&turn != &window.front())
                text += '\n';
            text += '[' + turn.timestamp + ' ' + turn.speakerLabel + "] " + turn.text;
        }
        chunks.push_back({platform::Uuid::random(), recordingID, title, date, dominantSpeaker(window),
            std::move(text), turns[size_t(start)].startSec, {start, end}});
    }
    return chunks;
}

std::optional<std::string> dominantSpeaker(std::span<const TranscriptTurn> turns)
{
    // The keys view the labels inside the turns, so counting copies no label.
    std::unordered_map<std::string_view, size_t> counts;
    const TranscriptTurn* best = nullptr;
    size_t bestCount = 0;
    for (const TranscriptTurn& turn : turns)
        ++counts[turn.speakerLabel];
    // A second pass in turn order, so that a tie goes to the label met first.
    for (const TranscriptTurn& turn : turns) {
        const size_t n = counts[turn.speakerLabel];
        if (n > bestCount) {
            best = &turn;
            bestCount = n;
        }
    }
    if (!best)
        return std::nullopt;
    return best->speakerLabel;
}

} // namespace vondrel::TranscriptChunker
