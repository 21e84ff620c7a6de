/*
 * Pins the rules for turning decoding settings into JSON and back, and for what the decoder
 * derives from them. The options tests build a record with designated initialisers, encode it,
 * damage or inspect the JSON, then decode it again. The key list and the text round trip below are
 * shared by several of them. Later tests cover the values held inside such records, the order in
 * which the fallback thresholds are consulted, and the JSON forms of the audio channel mode.
 */
#include "Quarlek/Audio/AudioInputConfig.h"
#include "Quarlek/Records/DecodingFallback.h"
#include "Quarlek/Records/DecodingOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quarlek;
using platform::Json;

namespace {

// The 17 keys that decoding refuses to do without. One test checks that a default record writes
// them, another erases them one at a time and expects an error, so a new required field belongs
// here and in the size check.
const char* const kRequiredKeys[] = {
    "verbose",
    "task",
    "temperature",
    "temperatureIncrementOnFallback",
    "temperatureFallbackCount",
    "sampleLength",
    "topK",
    "usePrefillPrompt",
    "detectLanguage",
    "skipSpecialTokens",
    "withoutTimestamps",
    "wordTimestamps",
    "clipTimestamps",
    "windowClipTime",
    "suppressBlank",
    "suppressTokens",
    "concurrentWorkerCount",
};

// Goes through JSON text and not just a Json value, so number formatting and parsing are part of
// what is compared.
DecodingOptions roundTrip(const DecodingOptions& options)
{
    return platform::parseJson(platform::writeJson(Json(options))).get<DecodingOptions>();
}

} // namespace

TEST(DecodingOptions, DefaultsAndTheResolvedArguments)
{
    const DecodingOptions defaults;
    EXPECT_FALSE(defaults.detectLanguage);
    EXPECT_TRUE(defaults.suppressTokens.empty());
    EXPECT_EQ(defaults.concurrentWorkerCount, 16);
    EXPECT_EQ(defaults.sampleLength, 224);
    EXPECT_FALSE(defaults.chunkingStrategy);
    EXPECT_FALSE(defaults.language) << "an absent language means detection, never English";
    EXPECT_EQ(defaults.compressionRatioThreshold, 2.4f);
    EXPECT_EQ(defaults.logProbThreshold, -1.0f);
    EXPECT_EQ(defaults.firstTokenLogProbThreshold, -1.5f);
    EXPECT_EQ(defaults.noSpeechThreshold, 0.6f);

    // When detectLanguage is not given it follows from usePrefillPrompt: switching the prompt off
    // turns detection on, while the default record has it off.
    EXPECT_TRUE(DecodingOptions{.usePrefillPrompt = false}.detectLanguage);
    // An explicit false wins over the derived value. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_FALSE((DecodingOptions{.usePrefillPrompt = false, .detectLanguage = false}.detectLanguage));
    // Zero is stored as given and does not fall back to the default of 16.
    EXPECT_EQ(DecodingOptions{.concurrentWorkerCount = 0}.concurrentWorkerCount, 0);
}

TEST(DecodingOptions, DefaultRecordWritesTheRequiredKeysAndPresentThresholdsOnly)
{
    const Json json = DecodingOptions{};
    // 17 required keys plus the 4 thresholds that have default values make 21, so an unexpected
    // extra key fails here even though no loop names it.
    EXPECT_EQ(json.size(), 21u);
    for (const char* key : kRequiredKeys)
        EXPECT_TRUE(json.contains(key)) << key;
    for (const char* key : {"compressionRatioThreshold", "logProbThreshold", "firstTokenLogProbThreshold",
             "noSpeechThreshold"})
        EXPECT_TRUE(json.contains(key)) << key;
    // An optional without a value leaves its key out altogether; it is not written as null.
    for (const char* key : {"language", "maxInitialTimestamp", "maxWindowSeek", "promptTokens", "prefixTokens",
             "chunkingStrategy"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json["task"], Json::parse(R"({"transcribe":{}})"));
}

TEST(DecodingOptions, RoundTripsEveryField)
{
    // Two thresholds are cleared here although their defaults hold values, so the trip fails if
    // decoding fills 2.4 or -1.5 back in. The empty prefixTokens list must likewise come back as a
    // present, empty list and not as an absent one.
    const DecodingOptions full{
        .verbose = true,
        .task = DecodingTask::translate,
        .language = "de",
        .temperature = 0.4f,
        .temperatureIncrementOnFallback = 0.3f,
        .temperatureFallbackCount = 2,
        .sampleLength = 100,
        .topK = 3,
        .usePrefillPrompt = false,
        .detectLanguage = false,
        .skipSpecialTokens = true,
        .withoutTimestamps = true,
        .wordTimestamps = true,
        .maxInitialTimestamp = 1.5f,
        .maxWindowSeek = 960000,
        .clipTimestamps = {1.25f, 7.5f},
        .windowClipTime = 0.5f,
        .promptTokens = std::vector<int64_t>{50361, 440},
        .prefixTokens = std::vector<int64_t>{},
        .suppressBlank = true,
        .suppressTokens = {220, 50257},
        .compressionRatioThreshold = std::nullopt,
        .logProbThreshold = -2.0f,
        .firstTokenLogProbThreshold = std::nullopt,
        .noSpeechThreshold = 0.9f,
        .concurrentWorkerCount = 0,
        .chunkingStrategy = ChunkingStrategy::vad,
    };
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_EQ(roundTrip(DecodingOptions{}), DecodingOptions{});
    EXPECT_EQ(Json(full)["chunkingStrategy"], "vad");
}

TEST(DecodingOptions, DecodingAppliesNoDefaults)
{
    const Json complete = DecodingOptions{};
    for (const char* key : kRequiredKeys) {
        // A fresh copy for each key, so exactly one key is missing per turn and the error can be
        // pinned on it.
        Json missing = complete;
        missing.erase(key);
        EXPECT_THROW(missing.get<DecodingOptions>(), platform::JsonError) << key;
    }
    // A missing threshold and a null one both decode to no value, not to the defaults 0.6 and 2.4,
    // and an unknown key is ignored.
    Json withoutThreshold = complete;
    withoutThreshold.erase("noSpeechThreshold");
    withoutThreshold["compressionRatioThreshold"] = nullptr;
    withoutThreshold["unknownKey"] = 1;
    const auto decoded = withoutThreshold.get<DecodingOptions>();
    EXPECT_FALSE(decoded.noSpeechThreshold);
    EXPECT_FALSE(decoded.compressionRatioThreshold);

    Json wrongType = complete;
    wrongType["topK"] = "five";
    EXPECT_THROW(wrongType.get<DecodingOptions>(), platform::JsonError);
}

TEST(DecodingOptions, SeekClipsTurnTimesIntoSampleRanges)
{
    using Clips = std::vector<std::pair<int64_t, int64_t>>;
    // Times are in seconds and are read as alternating starts and ends; the expected clips are in
    // samples, 16000 to the second.
    struct Case {
        std::vector<float> times;
        Clips clips;
    };
    // An odd number of times leaves the last clip open, and the content length closes it: 0.5,
    // 1.0, 3.0 gives 8000 to 16000 and 48000 to 100000. No times at all means the whole content.
    // Times are rounded, so 1.00003 s, or 16000.48 samples, becomes 16000. NaN and infinity are
    // dropped before pairing, which makes the 1.0 between them a start.
    const Case cases[] = {
        {{}, {{0, 100000}}},
        {{1.0f}, {{16000, 100000}}},
        {{1.0f, 2.5f}, {{16000, 40000}}},
        {{0.5f, 1.0f, 3.0f}, {{8000, 16000}, {48000, 100000}}},
        {{0.00003f, 1.00003f}, {{0, 16000}}},
        {{1.5f}, {{24000, 100000}}},
        {{0.0f, 1.0f, 2.0f}, {{0, 16000}, {32000, 100000}}},
        {{2.0f, 1.0f}, {{32000, 16000}}}, // neither sorted
        {{7.0f}, {{112000, 100000}}},     // nor clamped
        {{0.00390625f, -0.00390625f}, {{63, -63}}}, // 62.5 samples: halves away from zero
        {{std::nanf(""), 1.0f, INFINITY}, {{16000, 100000}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodingOptions{.clipTimestamps = c.times}.seekClips(100000), c.clips);
}

TEST(DecodingTask, JsonFormNamesTheCaseAsTheOnlyKey)
{
    EXPECT_EQ(Json::parse(R"({"translate":{}})").get<DecodingTask>(), DecodingTask::translate);
    EXPECT_EQ(Json(DecodingTask::transcribe).dump(), R"({"transcribe":{}})");
    // Two keys, no key and an unknown key all fail with the same message. The try block is there
    // because the text of the error is checked, not just its type; ADD_FAILURE catches the case
    // where nothing is thrown.
    for (const char* text : {R"({"transcribe":{},"translate":{}})", "{}", R"({"other":{}})"}) {
        try {
            Json::parse(text).get<DecodingTask>();
            ADD_FAILURE() << text;
        } catch (const platform::JsonError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.") << text;
        }
    }
    EXPECT_THROW(Json::parse(R"({"translate":1})").get<DecodingTask>(), platform::JsonError);
    EXPECT_EQ(description(DecodingTask::translate), "translate");
}

TEST(ChunkingStrategy, RawValuesAreCaseSensitive)
{
    EXPECT_EQ(platform::fromRawValue<ChunkingStrategy>("vad"), ChunkingStrategy::vad);
    EXPECT_EQ(platform::fromRawValue<ChunkingStrategy>("none"), ChunkingStrategy::none);
    // The raw lookup reports an unknown name as an empty optional, while the JSON path below
    // throws for the same name.
    EXPECT_FALSE(platform::fromRawValue<ChunkingStrategy>("VAD"));
    EXPECT_THROW(Json("VAD").get<ChunkingStrategy>(), platform::JsonError);
}

TEST(DecodingFallback, ChecksInOrderWithStrictComparisons)
{
    const DecodingOptions defaults;
    const DecodingOptions noThresholds{.compressionRatioThreshold = std::nullopt,
        .logProbThreshold = std::nullopt,
        .firstTokenLogProbThreshold = std::nullopt,
        .noSpeechThreshold = std::nullopt};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        // A pointer, so that the rows can share the two option records above instead of copying
        // them.
        const DecodingOptions* options;
        bool firstTokenTooLow;
        float noSpeech, compression, avgLogProb;
        std::optional<DecodingFallback> expected;
    };
    // The order is first token, silence, compression, log probability, and the first hit decides.
    // In the second row 0.7 exceeds 0.6, so silence wins with a false flag although compression
    // and log probability also miss their limits. A value equal to its limit passes: 0.6, 2.4 and
    // -1.0 trigger nothing. NaN compares false against everything, and an absent threshold
    // disables its check.
    const Case cases[] = {
        {&defaults, true, 0.9f, 9.0f, -9.0f, DecodingFallback{true, "firstTokenLogProbThreshold"}},
        {&defaults, false, 0.7f, 3.0f, -9.0f, DecodingFallback{false, "silence"}},
        {&defaults, false, 0.6f, 3.0f, 0.0f, DecodingFallback{true, "compressionRatioThreshold"}},
        {&defaults, false, 0.1f, 2.4f, -1.5f, DecodingFallback{true, "logProbThreshold"}},
        {&defaults, false, 0.1f, 2.0f, -1.0f, std::nullopt},
        {&defaults, false, nan, nan, nan, std::nullopt},
        {&noThresholds, false, 0.99f, 99.0f, -99.0f, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodingFallback::decide(*c.options, c.firstTokenTooLow, c.noSpeech, c.compression, c.avgLogProb),
            c.expected)
            << c.noSpeech << " " << c.compression << " " << c.avgLogProb;
}

TEST(AudioInputConfig, ChannelModeJsonForms)
{
    using Mode = AudioInputConfig::ChannelMode;
    struct Case {
        Mode mode;
        const char* json;
    };
    const Case cases[] = {
        {AudioInputConfig::SpecificChannel{2}, R"({"specificChannel":{"_0":2}})"},
        {AudioInputConfig::SumChannels{std::vector<int64_t>{0, 1}}, R"({"sumChannels":{"_0":[0,1]}})"},
        {AudioInputConfig::SumChannels{}, R"({"sumChannels":{}})"},
    };
    // Each row is checked in both directions, so the written form is also a form that can be read.
    for (const auto& c : cases) {
        EXPECT_EQ(encodeChannelMode(c.mode).dump(), c.json);
        EXPECT_EQ(decodeChannelMode(Json::parse(c.json)), c.mode);
    }
    // A null list reads the same as a missing one: sum the channels without naming any.
    EXPECT_EQ(decodeChannelMode(Json::parse(R"({"sumChannels":{"_0":null}})")), Mode(AudioInputConfig::SumChannels{}));
    // In order: no mode, a mode without its channel, a fractional channel, two modes at once, and
    // an unknown mode.
    for (const char* bad : {R"({})", R"({"specificChannel":{}})", R"({"specificChannel":{"_0":1.5}})",
             R"({"specificChannel":{"_0":1},"sumChannels":{}})", R"({"mix":{}})"})
        EXPECT_THROW(decodeChannelMode(Json::parse(bad)), platform::JsonError) << bad;
    // No list and an empty list are different values, so code that compares or stores modes must
    // not fold one into the other.
    EXPECT_NE(Mode(AudioInputConfig::SumChannels{}), Mode(AudioInputConfig::SumChannels{std::vector<int64_t>{}}));
    EXPECT_EQ(AudioInputConfig{}.channelMode, Mode(AudioInputConfig::SumChannels{}));
}
