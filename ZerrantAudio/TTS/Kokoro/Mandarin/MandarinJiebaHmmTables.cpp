/*
 * Converts the segmenter's probability tables between their little-endian binary form and arrays
 * of doubles. Loading reads three files and hands their bytes to the parsing constructor, which
 * checks sizes before it reads any value from a block. serialized() writes the same layout back,
 * so its three buffers can be given to that constructor again.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinJiebaHmmTables.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace zerrant {

namespace {

// The caller guarantees four bytes from at on. Each byte is widened before shifting, so the result
// does not depend on the host's byte order and the top byte cannot overflow a signed int.
uint32_t jiebaU32At(std::span<const uint8_t> data, size_t at)
{
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8
        | static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

double jiebaFloatAt(std::span<const uint8_t> data, size_t at)
{
    return static_cast<double>(std::bit_cast<float>(jiebaU32At(data, at)));
}

void appendJiebaU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Narrows to float32. Finite values that came from the files survive this exactly, while other
// doubles may be rounded.
void appendJiebaFloat(std::vector<uint8_t>& out, double value)
{
    appendJiebaU32(out, std::bit_cast<uint32_t>(static_cast<float>(value)));
}

constexpr size_t jiebaEmitRecordSize = 20;

} // namespace

MandarinJiebaHmmTables::MandarinJiebaHmmTables(Row start_, std::array<Row, 4> trans_, std::unordered_map<std::string, Row> emit_)
    : start(start_)
    , trans(trans_)
    , emit(std::move(emit_))
{
}

MandarinJiebaHmmTables::MandarinJiebaHmmTables(std::span<const uint8_t> startData, std::span<const uint8_t> transData,
    std::span<const uint8_t> emitData)
{
    // Span indexing is unchecked, so the size test has to come before the reads.
    if (startData.size() != 16)
        throw LoadError::wrongSize("start", 16, static_cast<int64_t>(startData.size()));
    for (size_t s = 0; s < 4; ++s)
        start[s] = jiebaFloatAt(startData, 4 * s);
    if (transData.size() != 64)
        throw LoadError::wrongSize("trans", 64, static_cast<int64_t>(transData.size()));
    // Rows are the previous state, columns the next: k = 6 lands in trans[1][2], begin being 0, so
    // middle to end.
    for (size_t k = 0; k < 16; ++k)
        trans[k / 4][k % 4] = jiebaFloatAt(transData, 4 * k);
    // An empty block passes and leaves emit empty; every character then counts as unknown to the
    // segmenter.
    if (emitData.size() % jiebaEmitRecordSize != 0)
        throw LoadError::truncated("emit (size not a multiple of " + std::to_string(jiebaEmitRecordSize) + ")");
    emit.reserve(emitData.size() / jiebaEmitRecordSize);
    for (size_t at = 0; at < emitData.size(); at += jiebaEmitRecordSize) {
        const uint32_t scalar = jiebaU32At(emitData, at);
        // Surrogates and values above U+10FFFF are not Unicode scalars and have no valid UTF-8
        // form to serve as a key.
        if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", scalar);
            throw LoadError::truncated(std::string("emit codepoint U+") + hex);
        }
        Row row;
        // The extra 4 steps over the scalar at the start of the record.
        for (size_t s = 0; s < 4; ++s)
            row[s] = jiebaFloatAt(emitData, at + 4 + 4 * s);
        std::string character;
        platform::appendUtf8(character, scalar);
        // A scalar that occurs twice keeps its last record.
        emit[std::move(character)] = row;
    }
}

MandarinJiebaHmmTables MandarinJiebaHmmTables::load(const std::filesystem::path& folder)
{
    // All three files are read before any is parsed, so a missing file is reported ahead of a
    // malformed one.
    const auto startData = platform::readFileBytes(folder / "jieba_hmm_start.bin");
    const auto transData = platform::readFileBytes(folder / "jieba_hmm_trans.bin");
    const auto emitData = platform::readFileBytes(folder / "jieba_hmm_emit.bin");
    return MandarinJiebaHmmTables(startData, transData, emitData);
}

MandarinJiebaHmmTables::Serialized MandarinJiebaHmmTables::serialized() const
{
    Serialized out;
    out.start.reserve(16);
    out.trans.reserve(64);
    out.emit.reserve(jiebaEmitRecordSize * emit.size());
    for (const double value : start)
        appendJiebaFloat(out.start, value);
    for (const auto& row : trans)
        for (const double value : row)
            appendJiebaFloat(out.trans, value);
    // The pointers refer into emit, which stays unchanged while they are in use.
    std::vector<std::pair<uint32_t, const Row*>> records;
    records.reserve(emit.size());
    for (const auto& [character, row] : emit) {
        // A record has room for one scalar, so the key's first one is written; an empty key is
        // left out.
        const std::u32string scalars = platform::codePoints(character);
        if (!scalars.empty())
            records.emplace_back(static_cast<uint32_t>(scalars[0]), &row);
    }
    // The map's iteration order is unspecified; sorting gives equal tables with single-scalar keys
    // identical bytes.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [scalar, row] : records) {
        appendJiebaU32(out.emit, scalar);
        for (const double value : *row)
            appendJiebaFloat(out.emit, value);
    }
    return out;
}

} // namespace zerrant
