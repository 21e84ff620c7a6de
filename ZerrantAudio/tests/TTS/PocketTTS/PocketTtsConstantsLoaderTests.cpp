/*
 * Checks the loader of a PocketTTS pack's constants and voices, above all what it reports for
 * damaged files. Tables of faults pair one broken input with the exact error kind, message and
 * sizes, all compared by expectLoadError. Small builders make safetensors files whose header and
 * data can disagree on purpose, while PocketTinyPack supplies the well-formed ones. The last test
 * also feeds the parser cut and bit-flipped voice files, where the only exception allowed is
 * LoadError.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstantsLoader.h"

#include "PocketTinyPack.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace zerrant;
using namespace zerrant::PocketTtsConstantsLoader;
using Kind = LoadErrorKind;
namespace pocketTiny = zerrant::testsupport::PocketTinyPack;

namespace {

// The two sizes count only for invalidSize; for other kinds they are not compared.
struct Expected {
    Kind kind;
    std::string message;
    int64_t expected = 0;
    int64_t actual = 0;
};

template <typename Call>
void expectLoadError(Call&& call, const Expected& wanted)
{
    auto error = platform::testsupport::thrownError<LoadError>(call);
    // Stops this helper before the missing error is read; a caller's loop still goes on to its
    // next row.
    ASSERT_TRUE(error) << wanted.message;
    EXPECT_EQ(error->kind(), wanted.kind) << wanted.message;
    EXPECT_EQ(error->message(), wanted.message);
    if (wanted.kind == Kind::invalidSize) {
        EXPECT_EQ(error->expected(), wanted.expected) << wanted.message;
        EXPECT_EQ(error->actual(), wanted.actual) << wanted.message;
    }
}

// `length` replaces the true header length in the first eight bytes, which lets a file lie about
// itself: "{}" with length 3 is a 10-byte file whose header would end at 11. The data is all
// zeros.
std::vector<uint8_t> safetensors(const std::string& header, size_t dataBytes, std::optional<uint64_t> length = std::nullopt)
{
    std::vector<uint8_t> file(8);
    const uint64_t h = length.value_or(header.size());
    std::memcpy(file.data(), &h, 8);
    file.insert(file.end(), header.begin(), header.end());
    file.resize(file.size() + dataBytes, 0);
    return file;
}

// Writes the values as given, without checking that shape, type and range fit together, so a row
// can break just one of them. The range is relative to the end of the header.
std::string tensor(const std::string& dtype, const std::string& shape, int64_t begin, int64_t end)
{
    return "{\"dtype\":\"" + dtype + "\",\"shape\":" + shape + ",\"data_offsets\":[" + std::to_string(begin) + "," + std::to_string(end) + "]}";
}

constexpr int64_t cacheBytes = 2 * 16 * 64 * 4; // one position

// Layers of one-position caches, then their offsets, laid end to end.
std::string layerEntries(const std::vector<int>& cacheLayers, const std::vector<int>& offsetLayers, const std::string& cacheDtype = "F32",
    const std::string& offsetDtype = "I64")
{
    // Each entry starts with a comma because voiceFile puts "__metadata__" before it. For layers 0
    // and 1 the caches start at 0 and 8192 and the offsets at 16384 and 16392, 16400 bytes in all.
    // Empty lists add nothing.
    std::string entries;
    int64_t at = 0;
    for (int layer : cacheLayers) {
        entries += ",\"transformer.layers." + std::to_string(layer) + ".self_attn/cache\":" + tensor(cacheDtype, "[2,1,1,16,64]", at, at + cacheBytes);
        at += cacheBytes;
    }
    for (int layer : offsetLayers) {
        entries += ",\"transformer.layers." + std::to_string(layer) + ".self_attn/offset\":" + tensor(offsetDtype, "[1]", at, at + 8);
        at += 8;
    }
    return entries;
}

std::vector<uint8_t> voiceFile(const std::string& entries, size_t dataBytes) { return safetensors("{\"__metadata__\":{}" + entries + "}", dataBytes); }

void writeFloatFile(const std::filesystem::path& path, size_t bytes) { platform::writeFileAtomically(path, std::string(bytes, '\0')); }

} // namespace

TEST(PocketTtsConstantsLoader, FloatFileSizes)
{
    // Sizes are judged in whole floats: 127 bytes hold 31 and fail, while 131 hold 32 and the
    // three spare bytes are ignored. The text table needs at least one row of 1024 and no part of
    // a row, so 1536 values fail.
    const struct {
        const char* file;
        size_t bytes;
        std::optional<Expected> error;
        size_t values;
    } rows[] = {
        {"bos_emb.bin", 127, Expected {Kind::invalidSize, "bos_emb", 32, 31}, 0},
        {"bos_emb.bin", 128, std::nullopt, 32},
        {"bos_emb.bin", 131, std::nullopt, 32},
        {"text_embed_table.bin", 0, Expected {Kind::invalidSize, "text_embed_table", 1024, 0}, 0},
        {"text_embed_table.bin", 4096, std::nullopt, 1024},
        {"text_embed_table.bin", 6144, Expected {Kind::invalidSize, "text_embed_table", 1024, 1536}, 0},
        {"bos_before_voice.bin", 4095, Expected {Kind::invalidSize, "bos_before_voice", 1024, 1023}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " of " + std::to_string(row.bytes));
        platform::testsupport::TemporaryFolder pack;
        pocketTiny::writeConstants(pack.path());
        // Overwrites one file of a complete pack, so the error can only come from that file.
        writeFloatFile(pack.path() / "constants_bin" / row.file, row.bytes);
        if (row.error) {
            expectLoadError([&] { load(pack.path()); }, *row.error);
            continue;
        }
        const auto bundle = load(pack.path());
        // `values` is read only for rows without an error, and those concern just these two files.
        EXPECT_EQ(std::string(row.file) == "bos_emb.bin" ? bundle.bosEmbedding.size() : bundle.textEmbedTable.size(), row.values);
    }
}

TEST(PocketTtsConstantsLoader, MissingFilesAndTheTokenizer)
{
    platform::testsupport::TemporaryFolder pack;
    pocketTiny::writeConstants(pack.path(), false);
    // Has to exist before load runs, or the message about the absent file would be missed.
    platform::testsupport::RecordedLog log;
    const auto bundle = load(pack.path());
    EXPECT_FALSE(bundle.bosBeforeVoice);
    EXPECT_EQ(bundle.tokenizer.pieces().size(), pocketTiny::defaultPieces().size());
    // Value 3 of row 5; each row of the tiny table holds its own index.
    EXPECT_EQ(bundle.textEmbedTable[5 * 1024 + 3], 5.0f);
    EXPECT_EQ(log.messagesOf("PocketTtsConstantsLoader", "PocketTTS constants_bin/bos_before_voice.bin not present").size(), 1u);

    // A lone byte that opens a field and then ends, so the file exists but cannot be read as a
    // model.
    platform::writeFileAtomically(pack.path() / "constants_bin" / "tokenizer.model", std::string("\x0b"));
    expectLoadError([&] { load(pack.path()); }, {Kind::tokenizerLoadFailed, "invalidData"});
    std::filesystem::remove(pack.path() / "constants_bin" / "tokenizer.model");
    expectLoadError([&] { load(pack.path()); }, {Kind::fileNotFound, "tokenizer.model"});
    // The tokenizer is still missing here, yet the error names bos_emb: this fixes the order in
    // which the loader reports missing files.
    std::filesystem::remove(pack.path() / "constants_bin" / "bos_emb.bin");
    expectLoadError([&] { load(pack.path()); }, {Kind::fileNotFound, "bos_emb"});
}

TEST(PocketTtsConstantsLoader, SafetensorsHeaderFaults)
{
    // One tensor "k" over eight bytes of data; each row varies only its description.
    auto entry = [](const std::string& value) { return safetensors("{\"k\":" + value + "}", 8); };
    const auto pastEnd = entry(tensor("F32", "[1]", 0, 12));
    const auto negativeBegin = entry(tensor("F32", "[1]", -8, 0));
    // The end fits in an int64 by itself, but adding the start of the data to it would overflow.
    const auto overflowing = entry(tensor("F32", "[1]", 1, INT64_MAX));
    const auto fractional = entry("{\"dtype\":\"F32\",\"shape\":[1],\"data_offsets\":[0.5,4]}");
    const auto size = [](const std::vector<uint8_t>& file) { return int64_t(file.size()); };
    const std::string overflow = "v.safetensors: tensor 'k' overflows file";
    // Where an end cannot be worked out as a valid position, the actual size is INT64_MAX, as for
    // a negative, overflowing or fractional offset. The plain overrun names the real end instead:
    // 12 bytes wanted of 8 gives the file size plus 4. A negative span reports its begin and end.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        Expected error;
    } rows[] = {
        {"7 bytes", std::vector<uint8_t>(7), {Kind::invalidSize, "v.safetensors: too small", 8, 7}},
        {"length 2^63", safetensors("{}", 0, uint64_t(1) << 63),
            {Kind::invalidSize, "v.safetensors: header length 9223372036854775808 exceeds Int.max", INT64_MAX, 10}},
        {"header past the end", safetensors("{}", 0, 3), {Kind::invalidSize, "v.safetensors: header overflow", 10, 3}},
        {"not an object", safetensors("[1]", 0), {Kind::malformed, "v.safetensors: header is not a JSON object"}},
        {"three offsets", entry("{\"dtype\":\"F32\",\"shape\":[1],\"data_offsets\":[0,4,8]}"), {Kind::malformed, "v.safetensors: malformed entry 'k'"}},
        {"no dtype", entry("{\"shape\":[1],\"data_offsets\":[0,4]}"), {Kind::malformed, "v.safetensors: malformed entry 'k'"}},
        {"shape of text", entry("{\"dtype\":\"F32\",\"shape\":[\"1\"],\"data_offsets\":[0,4]}"), {Kind::malformed, "v.safetensors: bad shape for 'k'"}},
        {"offsets of text", entry("{\"dtype\":\"F32\",\"shape\":[1],\"data_offsets\":[\"0\",4]}"), {Kind::malformed, "v.safetensors: bad offsets for 'k'"}},
        {"negative span", entry(tensor("F32", "[1]", 10, 5)), {Kind::invalidSize, "v.safetensors: negative span for 'k'", 10, 5}},
        {"past the end", pastEnd, {Kind::invalidSize, overflow, size(pastEnd), size(pastEnd) + 4}},
        {"negative begin", negativeBegin, {Kind::invalidSize, overflow, size(negativeBegin), INT64_MAX}},
        {"offsets overflowing", overflowing, {Kind::invalidSize, overflow, size(overflowing), INT64_MAX}},
        {"fractional offset", fractional, {Kind::invalidSize, overflow, size(fractional), INT64_MAX}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        expectLoadError([&] { parseSafetensorsHeader(row.file, "v"); }, row.error);
    }
    // Kept out of the table because only the fixed start of this message is compared, not the
    // details that follow it.
    auto parseError = platform::testsupport::thrownError<LoadError>([&] { parseSafetensorsHeader(safetensors("{x", 0), "v"); });
    ASSERT_TRUE(parseError);
    EXPECT_TRUE(parseError->message().starts_with("v.safetensors: header JSON parse failed: ")) << parseError->message();

    const auto fine = safetensors("{\"__metadata__\":{\"a\":\"b\"},\"n\":3,\"k\":" + tensor("I64", "[1.9]", 0, 8) + "}", 8);
    const auto tensors = parseSafetensorsHeader(fine, "v");
    ASSERT_EQ(tensors.size(), 1u);
    // "__metadata__" and the entry that is no object are skipped, and the shape 1.9 is cut to 1.
    // The offset is now counted from the start of the file, so the eight data bytes begin at size
    // - 8.
    EXPECT_EQ(tensors.at("k"), (SafetensorsTensor {"I64", {1}, int64_t(fine.size()) - 8, 8}));
}

TEST(PocketTtsConstantsLoader, VoiceSnapshotFaults)
{
    const auto twoLayers = layerEntries({0, 1}, {0, 1});
    // Two caches of 8192 bytes and two offsets of 8. Rows with fewer layers may use it too, since
    // spare data at the end is no fault in them.
    const auto data = size_t(2 * cacheBytes + 16);
    // Each row has a header that parses, so the error comes from the checks on layers. The short
    // offset has the right type and shape but a range of 5 bytes instead of 8. The last row cuts
    // twoLayers before layer 1, which works because all caches come first, and gives that layer
    // two positions instead of one.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        Expected error;
    } rows[] = {
        {"no caches", voiceFile(",\"transformer.layers.0.mlp/weight\":" + tensor("F32", "[1]", 0, 4), 4),
            {Kind::invalidSize, "v.safetensors: no transformer.layers.*.self_attn/cache entries", 1, 0}},
        {"layers 0 and 2", voiceFile(layerEntries({0, 2}, {0, 2}), data),
            {Kind::invalidSize, "v.safetensors: layer indices not contiguous (gap at 1)", 1, 2}},
        {"an offset missing", voiceFile(layerEntries({0, 1}, {0}), data),
            {Kind::malformed, "v.safetensors: cache/offset layer indices differ (caches: [0, 1], offsets: [0])"}},
        {"F16 cache", voiceFile(layerEntries({0}, {0}, "F16"), data), {Kind::malformed, "v.safetensors: layer 0 cache dtype F16 (want F32)"}},
        {"I32 offset", voiceFile(layerEntries({0}, {0}, "F32", "I32"), data),
            {Kind::malformed, "v.safetensors: layer 0 offset shape/dtype unexpected ([1], I32)"}},
        {"offset in the last 5 bytes", voiceFile(layerEntries({0}, {}) + ",\"transformer.layers.0.self_attn/offset\":" + tensor("I64", "[1]", cacheBytes, cacheBytes + 5), size_t(cacheBytes + 5)),
            {Kind::malformed, "v.safetensors: layer 0 offset shape/dtype unexpected ([1], I64)"}},
        {"odd cache shape", voiceFile(",\"transformer.layers.0.self_attn/cache\":" + tensor("F32", "[2,1,1,16,32]", 0, 8) + layerEntries({}, {}) + ",\"transformer.layers.0.self_attn/offset\":" + tensor("I64", "[1]", 8, 16), 16),
            {Kind::malformed, "v.safetensors: unexpected cache shape [2, 1, 1, 16, 32]"}},
        {"layer shapes differ", voiceFile(twoLayers.substr(0, twoLayers.find(",\"transformer.layers.1")) + ",\"transformer.layers.1.self_attn/cache\":" + tensor("F32", "[2,1,2,16,64]", cacheBytes, 2 * cacheBytes) + layerEntries({}, {0, 1}), data),
            {Kind::malformed, "v.safetensors: cache shape mismatch at layer 1 ([2, 1, 2, 16, 64] vs [2, 1, 1, 16, 64])"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        expectLoadError([&] { parseVoiceCacheSnapshot(row.file, "v"); }, row.error);
    }
}

TEST(PocketTtsConstantsLoader, LoadsAVoiceByItsCleanedName)
{
    platform::testsupport::TemporaryFolder pack;
    // The offset of 125 is larger than the three stored positions, which shows that it is read
    // from the file and not derived from the cache length.
    auto file = pocketTiny::voiceSafetensors(2, 3, 125);
    // Other tensors of a layer are ignored.
    platform::writeFileAtomically(pack.path() / "constants_bin" / "voice_1.safetensors", file);
    // Dots and slashes are dropped from the name, so this reads voice_1 inside constants_bin and
    // does not climb out of the folder.
    const auto voice = loadVoice("../voice_1", pack.path());
    EXPECT_TRUE(voice.audioPrompt.empty());
    EXPECT_EQ(voice.promptLength, 0);
    ASSERT_TRUE(voice.cacheSnapshot);
    EXPECT_EQ(voice.cacheSnapshot->cacheSeqLen, 3);
    ASSERT_EQ(voice.cacheSnapshot->layers.size(), 2u);
    EXPECT_EQ(voice.cacheSnapshot->layers[1].offset, 125);
    EXPECT_EQ(voice.cacheSnapshot->layers[1].cache.size(), size_t(2 * 3 * 1024));
    // The first value lies in the half filled with 0.125 and the last in the half left at zero, so
    // both ends of the cache are seen to be in place.
    EXPECT_EQ(voice.cacheSnapshot->layers[1].cache.front(), 0.125f);
    EXPECT_EQ(voice.cacheSnapshot->layers[1].cache.back(), 0.0f);
    // Nothing is left of this name after cleaning; the error quotes it as it was passed in.
    expectLoadError([&] { loadVoice("!!", pack.path()); }, {Kind::fileNotFound, "invalid voice name: !!"});
    expectLoadError([&] { loadVoice("other", pack.path()); }, {Kind::fileNotFound, "other.safetensors"});

    // Every prefix and thousands of flipped bytes: a voice or the loader's error.
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    // Reads only the two low bytes of the little-endian header length, which is enough while the
    // header stays under 65536 bytes.
    const size_t headerEnd = 8 + size_t(bytes[0]) + 256 * size_t(bytes[1]);
    // Returning normally counts as passing too. Any other exception leaves the lambda and fails
    // the test.
    auto survives = [](const std::vector<uint8_t>& data) {
        try {
            parseVoiceCacheSnapshot(data, "v");
        } catch (const LoadError&) {
        }
    };
    for (size_t length = 0; length < headerEnd + 64; ++length)
        survives(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
    // Past the header the cuts are spread out to save time; 997 is not a multiple of 4, so they
    // also fall inside a float.
    for (size_t length = headerEnd + 64; length < bytes.size(); length += 997)
        survives(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int flip = 0; flip < 3000; ++flip) {
        auto damaged = bytes;
        // Flips one bit of a fresh copy, always within the length field or the JSON, since changed
        // cache values would still parse.
        damaged[random() % headerEnd] ^= uint8_t(1u << (random() % 8));
        survives(damaged);
    }
}
