#pragma once

#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The Cohere model's vocabulary file and the text of its pieces.
namespace zerrant::CohereVocabulary {

// folder/vocab.json, an object of pieces keyed by decimal ids (a later key
// naming the same id wins; other keys are skipped). Throws the file's and
// the parser's errors, and CohereAsrError::modelNotFound "Invalid vocab.json
// format" for another top level or a value that is no string.
AsrVocabulary load(const std::filesystem::path& folder);

// The byte of a "<0xHH>" piece.
std::optional<uint8_t> byteValue(std::string_view piece);

// Pieces joined, byte pieces decoded as UTF-8 (bad sequences become U+FFFD),
// ids below 5, unknown, empty and "<|" pieces skipped, "▁" read as a space,
// horizontal blanks trimmed at both ends.
std::string detokenize(std::span<const int64_t> ids, const AsrVocabulary& vocabulary);

} // namespace zerrant::CohereVocabulary
