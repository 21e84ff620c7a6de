/*
 * Measures how repetitive decoded output is and brings text into comparable forms. Both
 * `compressionRatio` overloads reduce their input to bytes and share one DEFLATE helper, whose
 * failure becomes an infinite ratio. The remaining functions are independent of it and of one
 * another, and work on copies of their input.
 */
#include "Quarlek/Results/TextUtilities.h"

#include "Quarlek/Models/Constants.h"
#include "Quarlek/Support/Logging.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quarlek::TextUtilities {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

// Raw DEFLATE (no zlib header or checksum) at level 5; nothing on failure.
std::optional<std::size_t> deflatedSize(const unsigned char* bytes, std::size_t size)
{
    z_stream stream{};
    int status = deflateInit2(&stream, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        Logging::debug("Compression error: ", zError(status));
        return std::nullopt;
    }
    // `deflateBound` gives the worst-case output size for this stream, so it must be asked after
    // initialisation; with that much room a single `Z_FINISH` call can complete the stream.
    std::vector<Bytef> compressed(deflateBound(&stream, uLong(size)));
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = uInt(size);
    stream.next_out = compressed.data();
    stream.avail_out = uInt(compressed.size());
    status = deflate(&stream, Z_FINISH);
    // The count is read before `deflateEnd` releases the stream's state, which happens on success
    // and failure alike.
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END || written == 0) {
        Logging::debug("Compression error: ", zError(status == Z_STREAM_END ? Z_BUF_ERROR : status));
        return std::nullopt;
    }
    return written;
}

float ratio(const unsigned char* bytes, std::size_t size)
{
    const auto compressed = deflatedSize(bytes, size);
    return compressed ? float(size) / float(*compressed) : infinity;
}

} // namespace

float compressionRatio(const std::vector<int64_t>& tokens)
{
    std::vector<unsigned char> bytes(tokens.size() * 4);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // The id is narrowed to 32 bits and written low byte first, so the result does not depend
        // on the machine's byte order: 50257 (0xC451) becomes 51 C4 00 00.
        const auto value = uint32_t(int32_t(tokens[i]));
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + std::size_t(b)] = static_cast<unsigned char>(value >> (8 * b));
    }
    return ratio(bytes.data(), bytes.size());
}

float compressionRatio(std::string_view text)
{
    // An empty token list has no such early return: it is compressed as zero bytes and gives a
    // ratio of 0.
    if (text.empty())
        return infinity;
    return ratio(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string normalized(std::string_view text)
{
    static const auto punctuation = platform::Regex::compile("\\p{P}");
    static const auto spaces = platform::Regex::compile(" +");
    static const auto edges = platform::Regex::compile("^[\\s\\n]+|[\\s\\n]+$");
    std::string value = platform::lowercased(text);
    // Hyphens must become spaces before punctuation is removed, because "-" is punctuation too:
    // "Well-known" gives "well known", not "wellknown". Spaces are merged after the removal, which
    // can leave several in a row: "a , b" first becomes "a  b".
    std::replace(value.begin(), value.end(), '-', ' ');
    value = punctuation->replaceAll(value, "");
    value = spaces->replaceAll(value, " ");
    return edges->replaceAll(value, "");
}

std::string trimmingSpecialTokenCharacters(std::string_view text)
{
    return std::string(Constants::trimLanguageTokenMarkers(text));
}

std::vector<std::string> removingTrailingSlashes(const std::set<std::string>& texts)
{
    std::vector<std::string> result;
    for (std::string text : texts) {
        // One slash goes at most, so "a//" gives "a/". The set's "a" and "a/" both give "a", so
        // the result may hold duplicates.
        if (text.ends_with('/'))
            text.pop_back();
        result.push_back(std::move(text));
    }
    return result;
}

bool contains(const std::vector<TranscriptionSegment>& segments, const TranscriptionSegment& segment)
{
    return std::any_of(segments.begin(), segments.end(),
        [&segment](const TranscriptionSegment& candidate) { return candidate.start == segment.start; });
}

} // namespace quarlek::TextUtilities
