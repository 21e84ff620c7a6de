#pragma once

#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Retrieval/TranscriptChunk.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vondrel::TranscriptChunker {

// Cuts the turns into windows of `windowSize` consecutive turns, each
// starting `windowSize - overlap` turns (at least 1) after the one before;
// a window adding no new last turn is skipped. Throws std::invalid_argument
// for a windowSize below 1.
std::vector<TranscriptChunk> chunk(std::span<const TranscriptTurn> turns, const platform::Uuid& recordingID,
    const std::string& title, platform::Date date, int windowSize = 3, int overlap = 1);

// The label carried by most turns; ties go to the label met first.
std::optional<std::string> dominantSpeaker(std::span<const TranscriptTurn> turns);

} // namespace vondrel::TranscriptChunker
