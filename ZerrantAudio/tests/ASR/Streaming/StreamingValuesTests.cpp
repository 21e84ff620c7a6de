/*
 * Pins down the plain values behind streaming speech recognition: how model variants and chunk
 * sizes map to names, repositories and frame counts, how model metadata and a vocabulary are read
 * from JSON, and how leftover audio is flushed. The enum tests walk tables of expected values. The
 * JSON tests go through two helpers that write the text into a temporary folder, build the reader
 * from that file and turn the outcome into a string, so that accepted and refused input can share
 * one table.
 */
#include "ZerrantAudio/ASR/Streaming/EncoderCacheManager.h"
#include "ZerrantAudio/ASR/Streaming/NemotronChunkSize.h"
#include "ZerrantAudio/ASR/Streaming/NemotronStreamingConfig.h"
#include "ZerrantAudio/ASR/Streaming/StreamingAsrBuffers.h"
#include "ZerrantAudio/ASR/Streaming/StreamingModelVariant.h"
#include "ZerrantAudio/ASR/Streaming/Tokenizer.h"
#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

namespace zerrant::StreamingValuesTesting {
namespace {

using platform::testsupport::TemporaryFolder;
using platform::testsupport::thrownError;

// Rows are matched to allCases by index as well as by value, so a new variant needs its row at the
// position it has in that list.
TEST(StreamingModelVariant, TableOfVariants)
{
    using V = StreamingModelVariant;
    using C = StreamingChunkSize;
    using N = NemotronChunkSize;
    const struct {
        V variant;
        std::string raw;
        std::string displayName;
        StreamingEngineFamily family;
        Repo repo;
        // Exactly one of the two is set in each row. The function of the other family must return
        // nullopt for the variant, not some default size.
        std::optional<C> eou;
        std::optional<N> nemotron;
    } cases[] = {
        {V::parakeetEou160ms, "parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", StreamingEngineFamily::parakeetEou, Repo::parakeetEou160, C::ms160, std::nullopt},
        {V::parakeetEou320ms, "parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", StreamingEngineFamily::parakeetEou, Repo::parakeetEou320, C::ms320, std::nullopt},
        {V::parakeetEou1280ms, "parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)", StreamingEngineFamily::parakeetEou, Repo::parakeetEou1280, C::ms1280, std::nullopt},
        {V::nemotron560ms, "nemotron-560ms", "Nemotron 0.6B (560ms)", StreamingEngineFamily::nemotron, Repo::nemotronStreaming560, std::nullopt, N::ms560},
        {V::nemotron1120ms, "nemotron-1120ms", "Nemotron 0.6B (1120ms)", StreamingEngineFamily::nemotron, Repo::nemotronStreaming1120, std::nullopt, N::ms1120},
    };
    // Ends the test on a count mismatch, because the loop uses one index for both lists and would
    // read past the shorter one.
    ASSERT_EQ(allCases<V>.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allCases<V>[i], c.variant);
        EXPECT_EQ(rawValue(c.variant), c.raw);
        EXPECT_EQ(fromRawValue<V>(c.raw), c.variant);
        EXPECT_EQ(displayName(c.variant), c.displayName);
        EXPECT_EQ(engineFamily(c.variant), c.family);
        EXPECT_EQ(repo(c.variant), c.repo);
        EXPECT_EQ(eouChunkSize(c.variant), c.eou);
        EXPECT_EQ(nemotronChunkSize(c.variant), c.nemotron);
    }
    // "nemotron-80ms" names a real NemotronChunkSize that has no variant, and the capital N shows
    // that the lookup is case sensitive.
    for (const auto* raw : {"parakeet-eou-640ms", "nemotron-80ms", "", "Nemotron-560ms"})
        EXPECT_EQ(fromRawValue<V>(raw), std::nullopt) << raw;
    EXPECT_EQ(rawValue(StreamingEngineFamily::parakeetEou), "parakeet-eou");
    EXPECT_EQ(fromRawValue<StreamingEngineFamily>("nemotron"), StreamingEngineFamily::nemotron);
}

TEST(StreamingChunkSize, TableOfSizes)
{
    // The columns hang together at 16 samples per millisecond: 2560 samples are 160 ms and 10080
    // are 630 ms. The mel count is the window divided by 160, plus one: 10080 / 160 + 1 = 64. A
    // size is not always named after its window: ms320 has a window of 630 ms and a shift of 5120
    // samples, which is 320 ms, while ms160 shifts by only 80 ms.
    const struct {
        StreamingChunkSize size;
        int64_t window, ms, shift, mel, encoder, preCache;
        std::string subfolder;
        Repo repo;
    } cases[] = {
        {StreamingChunkSize::ms160, 2560, 160, 1280, 17, 2, 16, "160ms", Repo::parakeetEou160},
        {StreamingChunkSize::ms320, 10080, 630, 5120, 64, 4, 9, "320ms", Repo::parakeetEou320},
        {StreamingChunkSize::ms1280, 20480, 1280, 20480, 129, 16, 16, "1280ms", Repo::parakeetEou1280},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowSamples(c.size), c.window);
        EXPECT_EQ(windowMs(c.size), c.ms);
        EXPECT_EQ(shiftSamples(c.size), c.shift);
        EXPECT_EQ(melFrames(c.size), c.mel);
        EXPECT_EQ(encoderFrames(c.size), c.encoder);
        EXPECT_EQ(preCacheFrames(c.size), c.preCache);
        EXPECT_EQ(subfolderName(c.size), c.subfolder);
        EXPECT_EQ(repo(c.size), c.repo);
    }
}

TEST(NemotronChunkSize, TableOfSizes)
{
    const struct {
        NemotronChunkSize size;
        int raw;
        std::string subfolder;
        Repo repo;
    } cases[] = {
        {NemotronChunkSize::ms1120, 1120, "nemotron_coreml_1120ms", Repo::nemotronStreaming1120},
        {NemotronChunkSize::ms560, 560, "nemotron_coreml_560ms", Repo::nemotronStreaming560},
        {NemotronChunkSize::ms160, 160, "nemotron_coreml_160ms", Repo::nemotronStreaming160},
        {NemotronChunkSize::ms80, 80, "nemotron_coreml_80ms", Repo::nemotronStreaming80},
    };
    // The list runs from the largest size to the smallest, and the rows have to keep that order.
    ASSERT_EQ(allNemotronChunkSizes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allNemotronChunkSizes[i], c.size);
        EXPECT_EQ(rawValue(c.size), c.raw);
        EXPECT_EQ(nemotronChunkSizeFromRawValue(c.raw), c.size);
        EXPECT_EQ(subfolder(c.size), c.subfolder);
        // The folder name can be reached from the size and from the repository, and both ways must
        // give the same string.
        EXPECT_EQ(subPath(c.repo), c.subfolder);
        EXPECT_EQ(repo(c.size), c.repo);
    }
    // 320 is a size of StreamingChunkSize but not of this enum, and 1121 shows that nothing is
    // rounded to the nearest size.
    for (const int raw : {320, 0, -560, 1121})
        EXPECT_EQ(nemotronChunkSizeFromRawValue(raw), std::nullopt) << raw;
}

// Overwrites the same metadata.json on each call and returns "read" or the message of the
// ASRError. The config is assigned only when construction succeeds, so after a refusal it keeps
// its earlier content. Exceptions of other types pass through to the caller.
std::string metadataOutcome(const TemporaryFolder& folder, const std::string& json, NemotronStreamingConfig& read)
{
    const auto file = folder.path() / "metadata.json";
    platform::writeFileAtomically(file, json);
    try {
        read = NemotronStreamingConfig(file);
    } catch (const ASRError& error) {
        return error.what();
    }
    return "read";
}

TEST(NemotronStreamingConfig, MetadataKeysFallBackOneByOne)
{
    TemporaryFolder folder;
    const NemotronStreamingConfig defaults;
    auto partial = defaults;
    partial.chunkMs = 560;
    partial.chunkMelFrames = 56;
    auto shortShape = defaults;
    shortShape.cacheChannelShape = {1, 24, 70};
    auto everything = defaults;
    everything = {};
    everything.sampleRate = 8000;
    everything.blankIdx = 8192;
    everything.cacheTimeShape = {2, 3};
    // A key of the wrong type falls back alone and does not spoil its neighbours. 8192.0 counts as
    // an integer because it has no fraction, while 10.5 does not. One string inside a shape
    // rejects that whole shape, "Chunk_ms" is ignored for its capital letter, and unknown keys do
    // no harm.
    const struct {
        std::string json;
        NemotronStreamingConfig expected;
    } cases[] = {
        {"{}", defaults},
        {R"({"chunk_ms": 560, "chunk_mel_frames": 56})", partial},
        {R"({"sample_rate": "16000", "vocab_size": null, "encoder_dim": 10.5, "decoder_hidden": true})", defaults},
        {R"({"cache_channel_shape": [1, 24, 70]})", shortShape},
        {R"({"cache_time_shape": [1, "24", 8], "Chunk_ms": 80})", defaults},
        {R"({"sample_rate": 8000, "blank_idx": 8192.0, "cache_time_shape": [2, 3], "other": 1})", everything},
    };
    for (const auto& c : cases) {
        NemotronStreamingConfig read;
        // A marker that the read must replace; without it, a config left untouched would still
        // equal the defaults and the row would pass for the wrong reason.
        read.chunkMs = -1;
        EXPECT_EQ(metadataOutcome(folder, c.json, read), "read") << c.json;
        EXPECT_EQ(read, c.expected) << c.json;
    }
    NemotronStreamingConfig read;
    metadataOutcome(folder, R"({"chunk_ms": 560, "chunk_mel_frames": 56})", read);
    // 56 mel frames of 160 samples make 8960, which is also 560 ms at 16 samples per millisecond.
    EXPECT_EQ(read.chunkSamples(), 8960);
    EXPECT_EQ(NemotronStreamingConfig().chunkSamples(), 17920);
}

TEST(NemotronStreamingConfig, RefusesWhatNoModelSetCanHave)
{
    TemporaryFolder folder;
    // Unlike a wrong type, an integer out of range is an error that names its key. Zero is refused
    // for counts but allowed for pre_encode_cache, whose upper limit lies at 121 while the other
    // keys have their defaults. The last shape is there for its product: 2^32 * 2^32 * 8 is 2^67,
    // too large for 64 bits.
    const struct {
        std::string json;
        std::string error;
    } cases[] = {
        {"[1, 2]", "ASR processing failed: Invalid metadata.json format"},
        {"\"text\"", "ASR processing failed: Invalid metadata.json format"},
        {R"({"chunk_mel_frames": 0})", "ASR processing failed: Invalid metadata.json value: chunk_mel_frames"},
        {R"({"total_mel_frames": -3})", "ASR processing failed: Invalid metadata.json value: total_mel_frames"},
        {R"({"mel_features": 0})", "ASR processing failed: Invalid metadata.json value: mel_features"},
        {R"({"decoder_layers": 0})", "ASR processing failed: Invalid metadata.json value: decoder_layers"},
        {R"({"decoder_hidden": -640})", "ASR processing failed: Invalid metadata.json value: decoder_hidden"},
        {R"({"pre_encode_cache": 122})", "ASR processing failed: Invalid metadata.json value: pre_encode_cache"},
        {R"({"pre_encode_cache": -1})", "ASR processing failed: Invalid metadata.json value: pre_encode_cache"},
        {R"({"blank_idx": 4294967296})", "ASR processing failed: Invalid metadata.json value: blank_idx"},
        {R"({"cache_channel_shape": [1, 0, 70]})", "ASR processing failed: Invalid metadata.json value: cache_channel_shape"},
        {R"({"cache_time_shape": [4294967296, 4294967296, 8]})", "ASR processing failed: Invalid metadata.json value: cache_time_shape"},
        {R"({"pre_encode_cache": 121})", "read"},
        {R"({"pre_encode_cache": 0})", "read"},
    };
    for (const auto& c : cases) {
        NemotronStreamingConfig read;
        EXPECT_EQ(metadataOutcome(folder, c.json, read), c.error) << c.json;
    }
    // Text that is not JSON at all raises JsonError, which metadataOutcome does not catch, so the
    // constructor is called directly here.
    platform::writeFileAtomically(folder.path() / "metadata.json", "{not json");
    EXPECT_THROW(NemotronStreamingConfig(folder.path() / "metadata.json"), platform::JsonError);
    EXPECT_ANY_THROW(NemotronStreamingConfig(folder.path() / "missing.json"));
}

TEST(EncoderCacheManager, InitialCachesAreZeroOfTheirShapesAndTypes)
{
    // The shapes are given in the order channel, time, length. The length cache alone is int32;
    // the channel cache has 2 * 1 * 3 = 6 elements.
    const auto caches = EncoderCacheManager::createInitialCaches({{2, 1, 3}, {1, 4}, {1}});
    EXPECT_EQ(caches.channel.description(), "float32 [2, 1, 3]");
    EXPECT_EQ(caches.time.description(), "float32 [1, 4]");
    EXPECT_EQ(caches.length.description(), "int32 [1]");
    EXPECT_EQ(caches.length.value(0), 0);
    EXPECT_EQ(caches.channel.toVector<float>(), std::vector<float>(6, 0.0f));
    EXPECT_ANY_THROW(EncoderCacheManager::createInitialCaches({{2, -1}, {1}, {1}}));
}

std::string decodedWith(const TemporaryFolder& folder, const std::string& json, const std::vector<int64_t>& ids)
{
    const auto file = folder.path() / "vocab.json";
    platform::writeFileAtomically(file, json);
    try {
        // The quotes tell decoded text from an error message and make a space left at either end
        // visible in a failure.
        return "\"" + Tokenizer(file).decode(ids) + "\"";
    } catch (const ASRError& error) {
        return error.what();
    }
}

TEST(Tokenizer, JoinsPiecesAndTurnsWordMarksIntoSpaces)
{
    TemporaryFolder folder;
    const std::string pieces = R"({"0": "▁hel", "1": "lo", "2": "▁world", "3": "\n", "4": " \t", "5": "▁"})";
    // Unknown ids such as 99 and -4 are skipped. Spaces and tabs are trimmed from both ends but
    // newlines are not, so in "\n hel\n" the inner space stays. Keys are parsed as signed
    // integers: "+7" and "7" are the same id and the later one in the text wins, while "x" and a
    // number too large for 64 bits are passed over. A vocabulary that is no object, or a piece
    // that is no string, is refused.
    const struct {
        std::string json;
        std::vector<int64_t> ids;
        std::string expected;
    } cases[] = {
        {pieces, {}, "\"\""},
        {pieces, {0, 1, 2}, "\"hello world\""},
        {pieces, {0, 99, 1, -4}, "\"hello\""},
        {pieces, {4, 0, 1, 4, 5}, "\"hello\""},
        {pieces, {3, 0, 3}, "\"\n hel\n\""},
        {R"({"x": "▁no", "+7": "▁plus", "7": "▁seven", "-2": "▁minus"})", {7, -2}, "\"seven minus\""},
        {R"({"7": "▁seven", "+7": "▁plus"})", {7}, "\"plus\""},
        {R"({"99999999999999999999": "▁huge", "1": "▁one"})", {1}, "\"one\""},
        {"[\"a\", \"b\"]", {0}, "ASR processing failed: Invalid vocabulary format"},
        {R"({"0": 5})", {0}, "ASR processing failed: Invalid vocabulary format"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodedWith(folder, c.json, c.ids), c.expected) << c.json;

    platform::writeFileAtomically(folder.path() / "vocab.json", R"({"x": "▁no", "+7": "▁plus"})");
    const Tokenizer tokenizer(folder.path() / "vocab.json");
    // vocab() keeps both keys as written; idToToken() holds only the one that parses as a number.
    EXPECT_EQ(tokenizer.vocab().size(), 2u);
    EXPECT_EQ(tokenizer.idToToken().size(), 1u);
    EXPECT_EQ(StreamingAsrUtils::transcript(std::vector<int64_t>{7}, tokenizer), "plus");
}

TEST(StreamingAsrUtils, FlushRemainingAudioPadsOneChunk)
{
    std::vector<std::vector<float>> seen;
    // Copies the chunk, so that the checks do not depend on the span after the call has returned.
    const auto record = [&](std::span<const float> chunk) { seen.emplace_back(chunk.begin(), chunk.end()); };

    std::vector<float> empty;
    EXPECT_FALSE(StreamingAsrUtils::flushRemainingAudio(empty, 2560, record));
    EXPECT_TRUE(seen.empty());

    // 100 samples are padded with zeros to 2560, and the buffer is emptied once the chunk has been
    // handed over.
    std::vector<float> hundred(100, 1.0f);
    EXPECT_TRUE(StreamingAsrUtils::flushRemainingAudio(hundred, 2560, record));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].size(), 2560u);
    EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), 1.0f), 100);
    EXPECT_EQ(seen[0][100], 0.0f);
    EXPECT_TRUE(hundred.empty());

    // When the callback throws, the exception comes through and the buffer keeps its 10 samples
    // without any padding, so no audio is lost.
    std::vector<float> failing(10, 2.0f);
    EXPECT_THROW(StreamingAsrUtils::flushRemainingAudio(failing, 20, [](std::span<const float>) { throw std::runtime_error("no"); }),
        std::runtime_error);
    EXPECT_EQ(failing, std::vector<float>(10, 2.0f));

    std::vector<float> buffer{1, 2};
    std::vector<int64_t> tokens{3};
    int64_t chunks = 4;
    StreamingAsrUtils::resetBuffers(buffer, tokens, chunks);
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(chunks, 0);
}

} // namespace
} // namespace zerrant::StreamingValuesTesting
