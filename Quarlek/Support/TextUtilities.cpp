/*
 * Measures how repetitive a token list is by compressing it in memory with zlib.
 */
#include "Quarlek/Support/TextUtilities.h"

#include "Quarlek/Support/Logging.h"

#include <zlib.h>

#include <limits>

namespace quarlek::TextUtilities {

float compressionRatio(const std::vector<int64_t>& tokens)
{
    std::vector<int32_t> values(tokens.begin(), tokens.end());
    const auto size = uLong(values.size() * sizeof(int32_t));
    // compressBound() gives the worst-case size, so the output always fits.
    std::vector<Bytef> compressed(compressBound(size));
    // Holds the buffer's capacity on entry to compress() and the bytes written afterwards.
    uLongf compressedSize = uLongf(compressed.size());
    const int status = compress(compressed.data(), &compressedSize, reinterpret_cast<const Bytef*>(values.data()), size);
    if (status != Z_OK || compressedSize == 0) {
        Logging::debug("Compression error: ", zError(status));
        return std::numeric_limits<float>::infinity();
    }
    // 60 tokens are 240 bytes; compressed to 24 they give 10.
    return float(size) / float(compressedSize);
}

} // namespace quarlek::TextUtilities
