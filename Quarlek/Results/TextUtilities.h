#pragma once

#include "Quarlek/Records/TranscriptionSegment.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarlek::TextUtilities {

// How well the tokens (as little-endian 32-bit integers) compress with raw
// DEFLATE at level 5: uncompressed bytes ÷ compressed bytes. Repetitive
// decoding compresses well. Positive infinity, after a debug line, when
// compression fails.
float compressionRatio(const std::vector<int64_t>& tokens);
// The same over the text's UTF-8 bytes; positive infinity for an empty text.
float compressionRatio(std::string_view text);

// Lower case, "-" as a space, Unicode punctuation removed, runs of spaces
// as one, trimmed: the form in which two spellings of a word compare.
std::string normalized(std::string_view text);
// The text without "<", "|" and ">" at either end ("<|en|>" gives "en").
std::string trimmingSpecialTokenCharacters(std::string_view text);
// Each text without one trailing "/", in the set's order.
std::vector<std::string> removingTrailingSlashes(const std::set<std::string>& texts);
// Whether some segment starts exactly where `segment` starts.
bool contains(const std::vector<TranscriptionSegment>& segments, const TranscriptionSegment& segment);

} // namespace quarlek::TextUtilities
