#pragma once

#include <cstdint>
#include <vector>

namespace quarlek::TextUtilities {

// How well the tokens (as 32-bit integers) compress with zlib: uncompressed
// bytes ÷ compressed bytes. Repetitive decoding compresses well. Positive
// infinity, after a debug line, when compression fails.
float compressionRatio(const std::vector<int64_t>& tokens);

} // namespace quarlek::TextUtilities
