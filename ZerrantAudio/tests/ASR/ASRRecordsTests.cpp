/*
 * Checks the plain data types of speech recognition: their JSON form, derived values, defaults and
 * clamps. The result and timing tests send a value to Json and back, then remove or spoil one key
 * at a time to find which keys a reader insists on. The configuration tests build settings from
 * unusual arguments and follow them into the decoder made from them. Each test builds its own
 * values and shares no state with the others, so they can run in any order.
 */
#include "ZerrantAudio/ASR/ASRConfig.h"
#include "ZerrantAudio/ASR/ASRResult.h"
#include "ZerrantAudio/ASR/AudioBuffer.h"
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderV2.h"
#include "ZerrantAudio/ASR/TokenTiming.h"

#include "Platform/Values/Json.h"
#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace zerrant {
namespace {

// Gathers the keys into a set, so a comparison ignores their order but fails on an extra key as
// well as on a missing one.
std::set<std::string> keysOf(const platform::Json& json)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.insert(key);
    return keys;
}

// Fills every optional field, with ctcAppliedTerms present but empty. That separates an empty
// list, which is written, from an absent one, which is not.
ASRResult fullResult()
{
    ASRPerformanceMetrics metrics;
    metrics.preprocessorTime = 0.25;
    metrics.rtfx = 12.5F;
    return {"hello world", 0.875F, 10.0, 2.0,
        std::vector<TokenTiming>{{" hello", 7, 0.0, 0.32, 0.9F}, {" world", 9, 0.32, 0.64, 0.85F}}, metrics,
        std::vector<std::string>{"Vondrel"}, std::vector<std::string>{}};
}

TEST(ASRResult, WritesOptionalFieldsOnlyWhenPresentAndReadsBackEqual)
{
    // Only the four required members are given, so the optional ones stay absent and must leave no
    // key behind, not even one holding null.
    const ASRResult bare{"hi", 0.5F, 1.5, 0.25};
    const platform::Json bareJson = bare;
    EXPECT_EQ(keysOf(bareJson), (std::set<std::string>{"text", "confidence", "duration", "processingTime"}));
    EXPECT_EQ(bareJson.get<ASRResult>(), bare);

    const ASRResult full = fullResult();
    const platform::Json fullJson = full;
    EXPECT_EQ(keysOf(fullJson),
        (std::set<std::string>{"text", "confidence", "duration", "processingTime", "tokenTimings", "performanceMetrics",
            "ctcDetectedTerms", "ctcAppliedTerms"}));
    EXPECT_EQ(keysOf(fullJson["tokenTimings"][0]),
        (std::set<std::string>{"token", "tokenId", "startTime", "endTime", "confidence"}));
    EXPECT_EQ(fullJson["performanceMetrics"]["preprocessorTime"], 0.25);
    // An empty list is present, so it is written.
    EXPECT_TRUE(fullJson["ctcAppliedTerms"].is_array());
    // Goes through text as well as the Json value, so numbers such as 0.9F must survive printing
    // and parsing without changing.
    EXPECT_EQ(platform::Json::parse(fullJson.dump()).get<ASRResult>(), full);
}

TEST(ASRResult, RequiredKeysMissingOrMistypedFailWithoutTouchingTheTarget)
{
    const platform::Json complete = fullResult();
    const struct {
        const char* key;
        platform::Json value; // null: the key is removed
        bool reads;
    } cases[] = {
        {"text", nullptr, false},
        {"confidence", nullptr, false},
        {"duration", nullptr, false},
        {"processingTime", nullptr, false},
        {"duration", "ten", false},
        {"tokenTimings", nullptr, true},
        {"performanceMetrics", nullptr, true},
        {"ctcDetectedTerms", nullptr, true},
        {"ctcAppliedTerms", nullptr, true},
        {"tokenTimings", platform::Json::array({{{"token", "a"}, {"tokenId", 1}, {"startTime", 0.0}, {"endTime", 0.1}}}),
            false},
        {"ctcDetectedTerms", platform::Json::array({1, 2}), false},
    };
    // A null value stands for removal, so this table cannot express a key that is present and
    // null. The last two rows show that an optional field may be absent but not malformed: one
    // timing lacks its confidence, and one term list holds numbers.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        platform::Json json = complete;
        if (c.value.is_null())
            json.erase(c.key);
        else
            json[c.key] = c.value;
        // Differs from the complete result in all four required fields, so even one field written
        // before the failure would break the comparison with the sentinel.
        const ASRResult sentinel{"untouched", 0.3F, 4.0, 1.0};
        ASRResult target = sentinel;
        if (c.reads) {
            // Calls from_json directly because get returns a new value and could not show what
            // happens to an existing target.
            from_json(json, target);
            EXPECT_EQ(target.text, "hello world");
        } else {
            EXPECT_THROW(from_json(json, target), platform::JsonError);
            EXPECT_EQ(target, sentinel);
        }
    }
}

TEST(ASRResult, ReadingIgnoresUnknownKeysAndTakesNullOptionalsAsAbsent)
{
    platform::Json json = fullResult();
    json["language"] = "en";
    json["tokenTimings"] = nullptr;
    const auto result = json.get<ASRResult>();
    EXPECT_FALSE(result.tokenTimings.has_value());
    EXPECT_EQ(result.ctcDetectedTerms, std::vector<std::string>{"Vondrel"});
}

TEST(ASRResult, RtfxIsAudioSecondsPerProcessingSecond)
{
    const struct {
        double duration;
        double processingTime;
        float rtfx;
    } cases[] = {
        {10.0, 2.0, 5.0F},
        {1.0, 4.0, 0.25F},
        {3.0, 0.0, INFINITY},
    };
    // For example 10 s of audio handled in 2 s gives 5, and a processing time of zero gives
    // infinity, which EXPECT_FLOAT_EQ accepts as equal to INFINITY.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ((ASRResult{"", 1.0F, c.duration, c.processingTime}.rtfx()), c.rtfx)
            << c.duration << " / " << c.processingTime;
}

TEST(ASRResult, RescoredReplacesTextAndTermsOnly)
{
    const ASRResult original = fullResult();
    // The original holds an empty list of applied terms. Passing nullopt must clear it, not mean
    // that the old value is kept.
    const ASRResult rescored = original.rescored("hello Vondrel", std::vector<std::string>{"Vondrel", "Zerrant"},
        std::nullopt);
    EXPECT_EQ(rescored.text, "hello Vondrel");
    EXPECT_EQ(rescored.ctcDetectedTerms, (std::vector<std::string>{"Vondrel", "Zerrant"}));
    EXPECT_FALSE(rescored.ctcAppliedTerms.has_value());

    // Puts the three replaced fields back, so that one comparison of whole results covers every
    // field that rescoring has to leave alone.
    ASRResult carried = rescored;
    carried.text = original.text;
    carried.ctcDetectedTerms = original.ctcDetectedTerms;
    carried.ctcAppliedTerms = original.ctcAppliedTerms;
    EXPECT_EQ(carried, original);
}

TEST(TokenTiming, EveryKeyIsRequired)
{
    const TokenTiming timing{" hi", 42, 0.4, 0.48, 0.75F};
    const platform::Json json = timing;
    EXPECT_EQ(json.get<TokenTiming>(), timing);
    for (const char* key : {"token", "tokenId", "startTime", "endTime", "confidence"}) {
        platform::Json missing = json;
        missing.erase(key);
        EXPECT_THROW(missing.get<TokenTiming>(), platform::JsonError) << key;
    }
    platform::Json fractionalId = json;
    // 4.5 is a valid JSON number but no token id, so reading must fail and not cut it down to 4.
    fractionalId["tokenId"] = 4.5;
    EXPECT_THROW(fractionalId.get<TokenTiming>(), platform::JsonError);
}

TEST(ASRConfig, DefaultsAndTheConcurrencyFloor)
{
    const ASRConfig& config = ASRConfig::defaultConfig();
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.tdtConfig, TdtConfig::defaultConfig());
    EXPECT_EQ(config.tdtConfig.blankId, 8192);
    EXPECT_EQ(config.encoderHiddenSize, 1024);
    EXPECT_EQ(config.parallelChunkConcurrency(), 4);
    EXPECT_TRUE(config.streamingEnabled);
    EXPECT_EQ(config.streamingThreshold, 480000);
    EXPECT_TRUE(config.melChunkContext);
    EXPECT_FALSE(config.dualDecodeArbitration);

    const struct {
        int given;
        int stored;
    } floors[] = {{-3, 1}, {0, 1}, {1, 1}, {7, 7}};
    for (const auto& c : floors) {
        // Every value checked below differs from its default, and neighbouring flags differ from
        // each other, so a constructor that ignored or swapped arguments would be noticed. The
        // concurrency is raised to at least 1: -3 and 0 are stored as 1, while 7 stays 7.
        const ASRConfig built(8000, TdtConfig{}, 512, c.given, false, 16000, false, true);
        EXPECT_EQ(built.parallelChunkConcurrency(), c.stored) << c.given;
        EXPECT_EQ(built.sampleRate, 8000);
        EXPECT_EQ(built.encoderHiddenSize, 512);
        EXPECT_FALSE(built.streamingEnabled);
        EXPECT_EQ(built.streamingThreshold, 16000);
        EXPECT_FALSE(built.melChunkContext);
        EXPECT_TRUE(built.dualDecodeArbitration);
    }
}

// Version 2 settings differ from the given ones in the blank id alone, and
// the decoder built from them reads its settings and width from there.
TEST(TdtDecoderV2, TakesTheVersionTwoBlankAndKeepsTheRest)
{
    TdtConfig tdt;
    tdt.maxSymbolsPerStep = 3;
    const ASRConfig given(8000, tdt, 640, 0, false, 16000, false, true);
    const TdtDecoderV2 adapted(given);
    // Copying the given settings and changing one field makes the comparison cover all the others,
    // including the concurrency of 0 that was already raised to 1.
    ASRConfig expected = given;
    expected.tdtConfig.blankId = 1024;
    EXPECT_EQ(adapted.config, expected);
    EXPECT_EQ(adapted.config.parallelChunkConcurrency(), 1);
    const TdtDecoderV3 decoder = adapted.decoder();
    EXPECT_EQ(decoder.config().blankId, 1024);
    EXPECT_EQ(decoder.config().maxSymbolsPerStep, 3);
    EXPECT_EQ(decoder.encoderHiddenSize(), 640);
    // Adapting settings that are already adapted changes nothing.
    EXPECT_EQ(TdtDecoderV2(adapted.config).config, adapted.config);
}

// A capacity below zero makes an empty ring, not a vector of billions.
TEST(AudioBuffer, KeepsItsCapacityAndMakesNothingOfANegativeOne)
{
    EXPECT_EQ(AudioBuffer(16000).capacity(), 16000);
    EXPECT_EQ(AudioBuffer(-1).capacity(), 0);
}

} // namespace
} // namespace zerrant
