/*
 * Decodes .npy bytes into a float vector with its shape and source type. load() reads the file and
 * hands it to parse(), which checks the magic and version, cuts out the text header, has
 * parseHeader() pick three values from it and then converts the payload. The header is searched
 * for quoted keys, not parsed as a Python literal, so key order does not matter. Sizes are checked
 * before anything is allocated or copied, and the decoders rely on that.
 */
#include "ZerrantAudio/TTS/Magpie/NpyReader.h"

#include "ZerrantAudio/TTS/Magpie/MagpieError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Float16.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace zerrant::NpyReader {

namespace {

// The noreturn mark lets callers use it as the last branch of a choice, as parseHeader() does,
// without giving a result there.
[[noreturn]] void magpieFailNpy(const std::string& name, const std::string& reason) { throw MagpieError::invalidNpyFile(name, reason); }

std::string_view magpieAfterKey(std::string_view key, std::string_view header, const std::string& name,
    const std::string& missingReason)
{
    // The quotes belong to the search, so the key matches only as a whole quoted word. For descr
    // in "{'descr': '<f4', …" the returned view starts at ": '<f4'". It points into the header and
    // lives no longer than that.
    const std::string quoted = "'" + std::string(key) + "'";
    const auto at = header.find(quoted);
    if (at == std::string_view::npos)
        magpieFailNpy(name, missingReason);
    return header.substr(at + quoted.size());
}

std::string_view magpieTrimSpacesAndTabs(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string shapeText(const std::vector<int64_t>& shape)
{
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

std::string headerStringValue(std::string_view key, std::string_view header, const std::string& name)
{
    const auto rest = magpieAfterKey(key, header, name, "missing header key '" + std::string(key) + "'");
    // The value is whatever stands between the next two single quotes after the key, so ": '<f4',"
    // gives <f4.
    const auto open = rest.find('\'');
    if (open == std::string_view::npos)
        magpieFailNpy(name, "missing value for '" + std::string(key) + "'");
    const auto close = rest.find('\'', open + 1);
    if (close == std::string_view::npos)
        magpieFailNpy(name, "unterminated value for '" + std::string(key) + "'");
    return std::string(rest.substr(open + 1, close - open - 1));
}

bool headerBoolValue(std::string_view key, std::string_view header, const std::string& name)
{
    const auto rest = magpieAfterKey(key, header, name, "missing header key '" + std::string(key) + "'");
    const auto isTrue = rest.find("True");
    const auto isFalse = rest.find("False");
    if (isTrue == std::string_view::npos && isFalse == std::string_view::npos)
        magpieFailNpy(name, "missing bool value for '" + std::string(key) + "'");
    // Whichever word comes first after the key wins. npos is the largest size_t, so a word that is
    // absent loses: ": False, …" has False at 2 and True at npos, giving false.
    return isTrue < isFalse;
}

std::vector<int64_t> headerShape(std::string_view header, const std::string& name)
{
    const auto rest = magpieAfterKey("shape", header, name, "missing 'shape' key");
    const auto open = rest.find('(');
    if (open == std::string_view::npos)
        magpieFailNpy(name, "missing '(' in shape");
    const auto close = rest.find(')', open + 1);
    if (close == std::string_view::npos)
        magpieFailNpy(name, "missing ')' in shape");
    const auto inside = rest.substr(open + 1, close - open - 1);
    std::vector<int64_t> shape;
    size_t start = 0;
    // The bound includes inside.size() so that the piece after the last comma is visited too.
    // "110, 768" gives 110 and 768; the one-dimensional form "5," gives 5 and an empty piece,
    // which is skipped. After the last piece start is size + 1 and the loop ends.
    while (start <= inside.size()) {
        auto comma = inside.find(',', start);
        if (comma == std::string_view::npos)
            comma = inside.size();
        auto piece = magpieTrimSpacesAndTabs(inside.substr(start, comma - start));
        if (!piece.empty()) {
            // from_chars does not accept a leading plus sign, so it is removed first.
            if (piece.front() == '+')
                piece.remove_prefix(1);
            int64_t value = 0;
            const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            if (!piece.empty() && error == std::errc() && end == piece.data() + piece.size()
                && (piece.front() != '-' || piece.size() > 1))
                shape.push_back(value);
        }
        start = comma + 1;
    }
    // An empty tuple "()" ends here, so zero-dimensional arrays are rejected.
    if (shape.empty())
        magpieFailNpy(name, "could not parse shape '" + std::string(inside) + "'");
    return shape;
}

std::tuple<DType, std::vector<int64_t>, bool> parseHeader(std::string_view header, const std::string& name)
{
    const auto descr = headerStringValue("descr", header, name);
    const bool fortranOrder = headerBoolValue("fortran_order", header, name);
    auto shape = headerShape(header, name);
    DType type;
    // The three prefixes are treated alike and the payload is read as little-endian. Big-endian
    // types such as >f4 and other widths such as <f8 fall through to the error.
    if (descr == "<f2" || descr == "|f2" || descr == "=f2")
        type = DType::float16;
    else if (descr == "<f4" || descr == "|f4" || descr == "=f4")
        type = DType::float32;
    else if (descr == "<i4" || descr == "|i4" || descr == "=i4")
        type = DType::int32;
    else
        magpieFailNpy(name, "unsupported dtype '" + descr + "'");
    return {type, std::move(shape), fortranOrder};
}

std::vector<float> decodeFloat16(std::span<const uint8_t> bytes)
{
    const size_t count = bytes.size() / 2;
    std::vector<uint16_t> halves(count);
    // Built from single bytes, so the result does not depend on the host's byte order: 00 3C
    // becomes 0x3C00, which is 1.0.
    for (size_t i = 0; i < count; ++i)
        halves[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    std::vector<float> values(count);
    platform::convertHalfToFloat(halves.data(), values.data(), count);
    return values;
}

std::vector<float> decodeInt32(std::span<const uint8_t> bytes)
{
    const size_t count = bytes.size() / 4;
    std::vector<float> values;
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Each byte is widened to unsigned before shifting, so the top byte cannot shift into a
        // sign bit. FF FF FF FF becomes -1 by the signed cast. Magnitudes above 16777216 may be
        // rounded, as a float has 24 significant bits.
        const uint32_t raw = static_cast<uint32_t>(bytes[4 * i]) | (static_cast<uint32_t>(bytes[4 * i + 1]) << 8)
            | (static_cast<uint32_t>(bytes[4 * i + 2]) << 16) | (static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
        values.push_back(static_cast<float>(static_cast<int32_t>(raw)));
    }
    return values;
}

Array parse(std::span<const uint8_t> data, const std::string& name)
{
    // Ten bytes are the six magic bytes, two version bytes and the two-byte header length of
    // version 1. Later versions use a four-byte length and are checked for twelve below.
    if (data.size() < 10)
        magpieFailNpy(name, "file too small");
    static constexpr uint8_t magic[6] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
    for (size_t i = 0; i < 6; ++i)
        if (data[i] != magic[i])
            magpieFailNpy(name, "bad magic byte " + std::to_string(i));
    const int major = data[6];
    const int minor = data[7];
    uint64_t headerLength = 0;
    uint64_t headerStart = 0;
    if (major == 2 || major == 3) {
        if (data.size() < 12)
            magpieFailNpy(name, "truncated v2 header");
        headerLength = static_cast<uint64_t>(data[8]) | (static_cast<uint64_t>(data[9]) << 8)
            | (static_cast<uint64_t>(data[10]) << 16) | (static_cast<uint64_t>(data[11]) << 24);
        headerStart = 12;
    } else if (major == 1) {
        headerLength = static_cast<uint64_t>(data[8]) | (static_cast<uint64_t>(data[9]) << 8);
        headerStart = 10;
    } else {
        magpieFailNpy(name, "unsupported NPY version " + std::to_string(major) + "." + std::to_string(minor));
    }
    // The length is at most 32 bits wide, so this 64-bit sum cannot wrap.
    const uint64_t headerEnd = headerStart + headerLength;
    if (headerEnd > data.size())
        magpieFailNpy(name, "header out of range");
    const std::string_view header(reinterpret_cast<const char*>(data.data() + headerStart), headerLength);
    // Applies to version 3 as well, although that version permits UTF-8 in its header.
    for (const char c : header)
        if (static_cast<unsigned char>(c) > 127)
            magpieFailNpy(name, "non-ASCII header");
    auto [type, shape, fortranOrder] = parseHeader(header, name);
    if (fortranOrder)
        magpieFailNpy(name, "Fortran-order arrays are not supported");
    // A hostile header may name sizes no buffer could hold.
    int64_t count = 1;
    for (const int64_t dimension : shape) {
        // Dividing the limit tests the product before it is formed, as signed overflow would be
        // undefined. A zero dimension skips the division and makes the count zero, which is a
        // valid empty array.
        if (dimension < 0 || (dimension > 0 && count > std::numeric_limits<int64_t>::max() / dimension))
            magpieFailNpy(name, "shape out of range");
        count *= dimension;
    }
    const int64_t width = byteWidth(type);
    if (count > std::numeric_limits<int64_t>::max() / width)
        magpieFailNpy(name, "shape out of range");
    const uint64_t payload = static_cast<uint64_t>(count * width);
    const uint64_t available = data.size() - headerEnd;
    // The payload must match exactly, so trailing bytes fail as well as missing ones. Shape [110,
    // 768] as float32 needs 84480 * 4 = 337920 bytes after the header.
    if (available != payload)
        magpieFailNpy(name, "payload size mismatch (expected " + std::to_string(payload) + ", file has " + std::to_string(available) + ")");
    const auto bytes = data.subspan(headerEnd);
    Array array;
    array.shape = std::move(shape);
    array.dtype = type;
    switch (type) {
    case DType::float32:
        // The bytes are copied as they are, which relies on a little-endian host. An empty array
        // skips the copy, since its vector may have a null data pointer.
        array.data.resize(static_cast<size_t>(count));
        if (count > 0)
            std::memcpy(array.data.data(), bytes.data(), payload);
        break;
    case DType::float16: array.data = decodeFloat16(bytes); break;
    case DType::int32: array.data = decodeInt32(bytes); break;
    }
    return array;
}

Array load(const std::filesystem::path& url)
{
    const auto bytes = platform::readFileBytes(url);
    return parse(bytes, url.filename().string());
}

void validateShape(const std::vector<int64_t>& expected, const std::string& name, const std::vector<int64_t>& actual)
{
    if (actual != expected)
        magpieFailNpy(name, "expected shape " + shapeText(expected) + ", got " + shapeText(actual));
}

} // namespace zerrant::NpyReader
