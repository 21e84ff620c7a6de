/*
 * Checks the error texts, the configuration decoder and the voice style loader without running a
 * model. Style data is built in memory by the two helpers, encoded to JSON, written into a
 * temporary folder and read back through the loader, so encoder and loader are tested against each
 * other. Bad input is made by changing one thing in otherwise good data, which ties each expected
 * error to its cause. The decoder reports failure as a JsonError, while the style loader turns its
 * failures into a Supertonic3Error that names the path or the component.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Config.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyle.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyleData.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/JsonError.h"

#include "Supertonic3Failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zerrant;
using zerrant::testsupport::supertonicFailure;
namespace fs = std::filesystem;

namespace {

// Fills 1 × rows × columns nested values with 0.25 and puts `first` at the very start, so a test
// can tell which component a flattened list came from. The dims are stored apart from the data,
// which lets a test change one and leave the other.
Supertonic3VoiceStyleData::Component supertonicStyleComponent(int64_t rows, int64_t columns, float first = 0.5f)
{
    Supertonic3VoiceStyleData::Component component;
    component.dims = {1, rows, columns};
    component.type = "float32";
    component.data.assign(1, std::vector<std::vector<float>>(static_cast<size_t>(rows), std::vector<float>(static_cast<size_t>(columns), 0.25f)));
    component.data[0][0][0] = first;
    return component;
}

// The shapes the loader accepts: 1 × 50 × 256 = 12800 values and 1 × 8 × 16 = 128 values. Their
// first values, 0.5 and -1.5, differ so that swapped components would show.
Supertonic3VoiceStyleData supertonicVoiceStyleData() { return {supertonicStyleComponent(50, 256), supertonicStyleComponent(8, 16, -1.5f)}; }

} // namespace

TEST(Supertonic3Error, Messages)
{
    // The texts are written out in full rather than built from the arguments, so a change of
    // wording or of list format such as "[1, 8, 16]" fails here.
    const std::pair<Supertonic3Error, std::string> cases[] = {
        {Supertonic3Error::modelFileNotFound("Vocoder.mlmodelc"), "Supertonic3 model file not found: Vocoder.mlmodelc"},
        {Supertonic3Error::corruptedModel("A.mlmodelc", "bad"), "Supertonic3 model appears corrupted: A.mlmodelc (bad)"},
        {Supertonic3Error::downloadFailed("404"), "Supertonic3 download failed: 404"},
        {Supertonic3Error::voiceStyleLoadFailed("/v/F1.json", "gone"), "Supertonic3 voice style load failed at /v/F1.json: gone"},
        {Supertonic3Error::voiceStyleShapeMismatch("style_dp", {1, 8, 16}, {1, 8, 15}),
            "Supertonic3 voice style style_dp shape mismatch: expected [1, 8, 16], got [1, 8, 15]"},
        {Supertonic3Error::unicodeIndexerLoadFailed("x"), "Supertonic3 unicode_indexer.json load failed: x"},
        {Supertonic3Error::configLoadFailed("y"), "Supertonic3 tts.json load failed: y"},
        {Supertonic3Error::textTooLong(130, 110), "Supertonic3 input chunk has 130 chars; max chunk length is 110."},
        {Supertonic3Error::inferenceFailed("vocoder", "boom"), "Supertonic3 vocoder inference failed: boom"},
        {Supertonic3Error::invalidTensorShape("tensor", "[1, 50, 256]", "len=3"),
            "Supertonic3 tensor tensor shape mismatch: expected [1, 50, 256], got len=3"},
        {Supertonic3Error::notInitialized(), "Supertonic3 manager has not been initialized. Call initialize() first."},
        {Supertonic3Error::emptyText(), "Supertonic3 received empty text after normalization."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(std::string(error.what()), text);
    // Equality covers the details as well as the kind: two download failures with different
    // reasons are not equal.
    EXPECT_EQ(Supertonic3Error::emptyText(), Supertonic3Error::emptyText());
    EXPECT_FALSE(Supertonic3Error::downloadFailed("a") == Supertonic3Error::downloadFailed("b"));
}

TEST(Supertonic3Config, DecodesOrRefusesWhole)
{
    // Unknown members are skipped both inside a section ("extra") and beside the sections
    // ("more"). The rate of 22050 is not the default 44100, so it can only have come from the
    // text.
    const auto decoded = Supertonic3Config::decode(
        R"({"ae": {"sample_rate": 22050, "base_chunk_size": 256, "extra": 1}, "ttl": {"chunk_compress_factor": 4, "latent_dim": 16}, "more": []})");
    EXPECT_EQ(decoded.ae.sampleRate, 22050);
    EXPECT_EQ(decoded.ae.baseChunkSize, 256);
    EXPECT_EQ(decoded.ttl.chunkCompressFactor, 4);
    EXPECT_EQ(decoded.ttl.latentDim, 16);
    EXPECT_EQ(Supertonic3Config::defaults().ae.sampleRate, 44100);
    EXPECT_EQ(Supertonic3Config::decode(decoded.encode()), decoded);

    // In order: broken syntax, a list as the root, a missing section, a missing member, a string
    // for a number, a fraction, a zero, a negative, two values above their allowed range, and
    // 1e30, which no 64-bit integer can hold. One bad member refuses the whole text; no default is
    // filled in for it.
    const char* refused[] = {
        "{not json",
        "[]",
        R"({"ae": {"sample_rate": 22050, "base_chunk_size": 256}})",
        R"({"ae": {"sample_rate": 22050}, "ttl": {"chunk_compress_factor": 4, "latent_dim": 16}})",
        R"({"ae": {"sample_rate": "22050", "base_chunk_size": 256}, "ttl": {"chunk_compress_factor": 4, "latent_dim": 16}})",
        R"({"ae": {"sample_rate": 22050.5, "base_chunk_size": 256}, "ttl": {"chunk_compress_factor": 4, "latent_dim": 16}})",
        R"({"ae": {"sample_rate": 22050, "base_chunk_size": 256}, "ttl": {"chunk_compress_factor": 0, "latent_dim": 16}})",
        R"({"ae": {"sample_rate": 22050, "base_chunk_size": -512}, "ttl": {"chunk_compress_factor": 4, "latent_dim": 16}})",
        R"({"ae": {"sample_rate": 400000, "base_chunk_size": 256}, "ttl": {"chunk_compress_factor": 4, "latent_dim": 16}})",
        R"({"ae": {"sample_rate": 22050, "base_chunk_size": 256}, "ttl": {"chunk_compress_factor": 4, "latent_dim": 65537}})",
        R"({"ae": {"sample_rate": 22050, "base_chunk_size": 1e30}, "ttl": {"chunk_compress_factor": 4, "latent_dim": 16}})",
    };
    for (const char* json : refused)
        EXPECT_THROW(Supertonic3Config::decode(json), platform::JsonError) << json;
}

TEST(Supertonic3VoiceStyle, LoadsAndNamesVoices)
{
    platform::testsupport::TemporaryFolder folder;
    const auto data = supertonicVoiceStyleData();
    // The second file name has two dots: only the last extension is dropped, so the voice is
    // called "calm.voice" and not "calm".
    for (const char* file : {"F1.json", "calm.voice.json"})
        platform::writeFileAtomically(folder.path() / file, data.encode());
    const auto style = Supertonic3VoiceStyle::load(folder.path() / "F1.json");
    EXPECT_EQ(style.name, "F1");
    EXPECT_EQ(Supertonic3VoiceStyle::load(folder.path() / "calm.voice.json").name, "calm.voice");
    EXPECT_EQ(style.ttlDims, (std::vector<int64_t>{1, 50, 256}));
    EXPECT_EQ(style.dpDims, (std::vector<int64_t>{1, 8, 16}));
    // These two sizes must be asserted before the indexing below, since a failed ASSERT leaves the
    // test before an element outside the list is read.
    ASSERT_EQ(style.ttlValues.size(), 12800u);
    ASSERT_EQ(style.dpValues.size(), 128u);
    EXPECT_EQ(style.ttlValues[0], 0.5f);
    EXPECT_EQ(style.dpValues[0], -1.5f);
    EXPECT_EQ(style.dpValues[17], 0.25f);

    // Any "type", extra members, and short data all load.
    auto odd = data;
    odd.styleTtl.type = "not a type";
    // Takes away the last of the 50 rows while dims still says 50. The loader then gives 49 × 256
    // = 12544 values, so the value count follows the data and not the declared dims.
    odd.styleTtl.data[0].pop_back();
    auto text = odd.encode();
    // Position 1 is just behind the opening brace, and the inserted text ends in a comma, so the
    // result stays valid JSON.
    text.insert(1, R"("extra": {"x": 1}, )");
    platform::writeFileAtomically(folder.path() / "odd.json", text);
    EXPECT_EQ(Supertonic3VoiceStyle::load(folder.path() / "odd.json").ttlValues.size(), 12544u);
}

TEST(Supertonic3VoiceStyle, RefusesBrokenFiles)
{
    platform::testsupport::TemporaryFolder folder;
    const auto write = [&](const std::string& name, const std::string& contents) {
        platform::writeFileAtomically(folder.path() / name, contents);
        return folder.path() / name;
    };
    // One wrong-shape case: the data to write, then the component and the two dims lists the error
    // must carry.
    struct Shape {
        const char* name;
        Supertonic3VoiceStyleData data;
        const char* component;
        std::vector<int64_t> expected;
        std::vector<int64_t> got;
    };
    auto noLeadingOne = supertonicVoiceStyleData();
    // Only the declared dims change and the 50 × 256 values stay, so the refusal comes from dims
    // alone.
    noLeadingOne.styleTtl.dims = {50, 256};
    // Copied after style_ttl was damaged, so both components are wrong here. The expected error
    // names style_ttl, which fixes the order of the checks.
    auto bothWrong = noLeadingOne;
    bothWrong.styleDp.dims = {1, 8, 15};
    auto dpWrong = supertonicVoiceStyleData();
    dpWrong.styleDp.dims = {1, 8, 15};
    const Shape shapes[] = {
        {"ttl", noLeadingOne, "style_ttl", {1, 50, 256}, {50, 256}},
        {"both", bothWrong, "style_ttl", {1, 50, 256}, {50, 256}},
        {"dp", dpWrong, "style_dp", {1, 8, 16}, {1, 8, 15}},
    };
    for (const auto& shape : shapes) {
        // Each pass overwrites the same file, and the write happens inside the call, just before
        // the load.
        const auto error = supertonicFailure([&] { Supertonic3VoiceStyle::load(write("shape.json", shape.data.encode())); });
        EXPECT_EQ(error.kind(), Supertonic3ErrorKind::voiceStyleShapeMismatch) << shape.name;
        EXPECT_EQ(error.subject(), shape.component) << shape.name;
        EXPECT_EQ(error.expectedDims(), shape.expected) << shape.name;
        EXPECT_EQ(error.gotDims(), shape.got) << shape.name;
    }

    const auto valid = supertonicVoiceStyleData().encode();
    std::string flipped = valid;
    // 0xA5 has its top bit set, so each ASCII byte hit moves above 0x7F: '0' (0x30) becomes 0x95,
    // which is not valid UTF-8 standing alone. The steps of 97 spread the damage over the whole
    // text.
    for (size_t i = 7; i < flipped.size(); i += 97)
        flipped[i] = static_cast<char>(flipped[i] ^ 0xA5);
    // The handwritten cases declare the right dims, so they fail in decoding and not in the shape
    // check. The last one shows that "type" may hold any string but may not be absent.
    const std::pair<const char*, std::string> broken[] = {
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"byte-flipped", flipped},
        {"no style_dp", R"({"style_ttl": {"data": [], "dims": [1, 50, 256], "type": "f"}})"},
        {"data not nested", R"({"style_ttl": {"data": [1, 2], "dims": [1, 50, 256], "type": "f"}, "style_dp": {"data": [], "dims": [1, 8, 16], "type": "f"}})"},
        {"no type", R"({"style_ttl": {"data": [], "dims": [1, 50, 256]}, "style_dp": {"data": [], "dims": [1, 8, 16], "type": "f"}})"},
    };
    for (const auto& [name, contents] : broken) {
        const auto path = write("broken.json", contents);
        const auto error = supertonicFailure([&] { Supertonic3VoiceStyle::load(path); });
        EXPECT_EQ(error.kind(), Supertonic3ErrorKind::voiceStyleLoadFailed) << name;
        EXPECT_EQ(error.subject(), path.string()) << name;
        // The prefix tells a file that was read but not understood from one that could not be
        // read, as with the absent file below. Both have the same kind, so callers can only
        // separate them by this text.
        EXPECT_TRUE(error.underlying().starts_with("decode: ")) << name << ": " << error.underlying();
    }

    const auto missing = folder.path() / "absent.json";
    const auto unreadable = supertonicFailure([&] { Supertonic3VoiceStyle::load(missing); });
    EXPECT_EQ(unreadable.kind(), Supertonic3ErrorKind::voiceStyleLoadFailed);
    EXPECT_EQ(unreadable.subject(), missing.string());
    EXPECT_FALSE(unreadable.underlying().starts_with("decode: "));
    EXPECT_FALSE(unreadable.underlying().empty());
}
