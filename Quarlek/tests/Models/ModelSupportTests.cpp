/*
 * Checks the rules and tables that pick a Whisper model for a device: the built-in fallback table,
 * its merge with a remote table, reading and writing as JSON, and the mapping from model names to
 * public checkpoints. Much of this compares against literal counts and names, so a change to the
 * tables has to be repeated here. Shorter tests cover language constants, model variants, the
 * machine's product name and the defaults of the configuration. The tests keep no state between
 * them; several read the same built-in table through Constants.
 */
#include "Quarlek/Engine/QuarlekConfig.h"
#include "Quarlek/Models/Constants.h"
#include "Quarlek/Models/DeviceIdentifier.h"
#include "Quarlek/Models/DeviceModelSupport.h"
#include "Quarlek/Models/ModelComputeOptions.h"
#include "Quarlek/Models/ModelNames.h"
#include "Quarlek/Models/ModelSupportConfig.h"
#include "Quarlek/Models/ModelVariant.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include "Platform/Files/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

using namespace quarlek;
using platform::Json;

TEST(ModelSupportConfig, FallbackTableDerivedValues)
{
    const auto& config = Constants::fallbackModelSupportConfig();
    EXPECT_EQ(config.repoName, "quarlek-coreml-fallback");
    EXPECT_EQ(config.repoVersion, "0.4");
    // ASSERT ends the test on a wrong size, so the indexing below, up to deviceSupports[5] and
    // knownModels[10], stays in range.
    ASSERT_EQ(config.deviceSupports.size(), 6u);
    ASSERT_EQ(config.knownModels.size(), 22u);
    EXPECT_EQ(config.knownModels.front(), "openai_whisper-base");
    EXPECT_EQ(config.knownModels[10], "distil-whisper_distil-large-v3_594MB");
    EXPECT_EQ(config.knownModels.back(), "openai_whisper-large-v3-v20240930_turbo");
    EXPECT_EQ(Constants::knownModels(), config.knownModels);

    // A disabled list holds the known models that its entry does not support. With 22 known
    // models, the first entry, with 18 disabled, supports 4, and the fourth, with none disabled,
    // supports all 22.
    const std::size_t disabledCounts[] = {18, 8, 9, 0, 16, 8};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(config.deviceSupports[i].models.disabled.size(), disabledCounts[i]) << "entry " << i + 1;

    // The default entry names no chips or identifiers because it is not matched: it answers for
    // devices that no other entry fits.
    EXPECT_FALSE(config.defaultSupport.chips);
    EXPECT_TRUE(config.defaultSupport.identifiers.empty());
    EXPECT_EQ(config.defaultSupport.models.defaultModel, "openai_whisper-base");
    EXPECT_EQ(config.defaultSupport.models.supported, config.knownModels);
}

TEST(ModelSupportConfig, DeviceMatchingPrefersTheLongestIdentifier)
{
    const auto& config = Constants::fallbackModelSupportConfig();
    struct Case {
        const char* device;
        std::size_t entry; // 6: the default entry
    };
    // Identifiers are compared with the start of the device name, so iPhone14,5 falls to the entry
    // that lists iPhone14. The two iPads show why length matters: iPad13,10 begins with iPad13,1,
    // yet the two belong to different entries.
    const Case cases[] = {
        {"MacBookPro18,3", 2},
        {"Mac14,2", 3},
        {"iPad13,10", 2},
        {"iPad13,1", 4},
        {"iPhone14,5", 5},
        {"MacBookPro16,1", 6},
        {"", 6},
        {"Standard PC (Q35 + ICH9, 2009)", 6},
    };
    for (const auto& c : cases) {
        const auto& expected = c.entry < 6 ? config.deviceSupports[c.entry].models : config.defaultSupport.models;
        EXPECT_EQ(config.modelSupport(c.device), expected) << c.device;
    }

    // The whole list of lines is compared, so an extra message fails as well as a missing one. On
    // a match the line prints all identifiers of the entry, not just the one that fitted.
    auto lines = testsupport::QuarlekLogLines::of([&] { config.modelSupport("MacBookPro16,1"); });
    EXPECT_EQ(lines, std::vector<std::string>{"No device support found for MacBookPro16,1, using default"});
    lines = testsupport::QuarlekLogLines::of([&] { config.modelSupport("iPhone14,5"); });
    EXPECT_EQ(lines,
        std::vector<std::string>{R"(Matched iPhone14,5 to devices: ["iPhone14", "iPad14,1", "iPad14,2"])"});
}

TEST(ModelSupportConfig, RemoteTableMergesOnlyWhenItsNameIsPartOfTheFallbackName)
{
    // The first entry shares an identifier with the fallback's M2 entry and the second shares
    // none, so the two cover both ways an entry can be merged.
    const std::vector<DeviceSupport> remote{
        {"M2 and later", {"Mac14", "NewMac1"}, {"custom-default", {"custom-model", "openai_whisper-tiny"}, {}}},
        {std::nullopt, {"Unknown1"}, {"other", {"other"}, {}}},
    };
    for (const char* name : {"quarlek-coreml", ""}) {
        const ModelSupportConfig merged(name, "1", remote, true);
        // Remote entries come first. Of the six fallback entries, the one sharing an identifier is
        // folded into its remote counterpart, which leaves five to follow.
        ASSERT_EQ(merged.deviceSupports.size(), 2u + 5u) << name;
        const auto& first = merged.deviceSupports[0];
        EXPECT_EQ(first.chips, "M2 and later");
        EXPECT_EQ(first.models.defaultModel, "custom-default");
        // The fallback's M2 entry supports all 22 known models. The remote list adds custom-model,
        // while openai_whisper-tiny is in both and counts once: 2 + 22 - 1 = 23, with the remote
        // names in front.
        ASSERT_EQ(first.models.supported.size(), 23u);
        EXPECT_EQ(first.models.supported[0], "custom-model");
        EXPECT_EQ(first.models.supported[1], "openai_whisper-tiny");
        EXPECT_EQ(first.models.supported[2], "openai_whisper-tiny.en");
        EXPECT_EQ(merged.deviceSupports[1].identifiers, remote[1].identifiers);
        EXPECT_EQ(merged.deviceSupports[1].models.supported, remote[1].models.supported);
        // The fallback entries that share no identifier follow, in their order; entry 4 (M2) is left out.
        EXPECT_EQ(merged.deviceSupports[2].chips, "A12, A13, S9, S10");
        EXPECT_EQ(merged.deviceSupports[5].chips, "A14");
        EXPECT_EQ(merged.deviceSupports[6].chips, "A15");
        EXPECT_TRUE(first.models.disabled.size() < merged.knownModels.size());
    }
    const ModelSupportConfig separate("another-repo", "1", remote, true);
    EXPECT_EQ(separate.deviceSupports.size(), 2u);
    // Known models come from the supported lists. custom-default is named just as a default, so it
    // is not among them.
    EXPECT_EQ(separate.knownModels, (std::vector<std::string>{"custom-model", "openai_whisper-tiny", "other"}));
    EXPECT_EQ(separate.deviceSupports[1].models.disabled,
        (std::vector<std::string>{"custom-model", "openai_whisper-tiny"}));
}

TEST(ModelSupportConfig, JsonReadsTheRepositoryFileAndComputesTheRest)
{
    // The first entry lacks chips and brings a disabled list of its own; the second has chips and
    // no such list. Both must be readable.
    const Json file = Json::parse(R"({
        "name": "elsewhere", "version": "2",
        "device_support": [
            {"identifiers": ["Mac15"], "models": {"default": "a", "supported": ["a", "b"], "disabled": ["zzz"]}},
            {"chips": "X", "identifiers": ["Mac1"], "models": {"default": "b", "supported": ["b"]}}
        ]})");
    const auto config = file.get<ModelSupportConfig>();
    EXPECT_EQ(config.repoName, "elsewhere");
    // The file's zzz is dropped and the list computed anew. The known models are a and b; the
    // first entry supports both, so nothing is disabled, while the second lacks a.
    EXPECT_EQ(config.deviceSupports[0].models.disabled, std::vector<std::string>{});
    EXPECT_EQ(config.deviceSupports[1].models.disabled, std::vector<std::string>{"a"});
    // Mac15,3 starts with Mac15 and with Mac1. The longer identifier decides, which gives a rather
    // than b.
    EXPECT_EQ(config.modelSupport("Mac15,3").defaultModel, "a");
    EXPECT_EQ(ModelUtilities::modelSupport("Mac15,3", config).defaultModel, "a");
    EXPECT_EQ(ModelUtilities::modelSupport("Mac15,3").defaultModel, "openai_whisper-large-v3-v20240930")
        << "without a table, the built-in one";

    // Absent chips and the computed disabled list are left out of the output. The round trip still
    // gives an equal value because reading computes the list again.
    const Json written = config;
    EXPECT_FALSE(written["device_support"][0].contains("chips"));
    EXPECT_FALSE(written["device_support"][0]["models"].contains("disabled"));
    EXPECT_EQ(written["device_support"][1]["chips"], "X");
    EXPECT_EQ(written.get<ModelSupportConfig>(), config);

    for (const char* key : {"name", "version", "device_support"}) {
        // A new copy for each pass leaves exactly one key missing, so the three keys are shown to
        // be required separately.
        Json missing = file;
        missing.erase(key);
        EXPECT_THROW(missing.get<ModelSupportConfig>(), platform::JsonError) << key;
    }
}

TEST(Constants, LanguageTablesAndPunctuation)
{
    // There are more names than codes because several names can share a code, as mandarin and
    // chinese share zh.
    EXPECT_EQ(Constants::languages().size(), 112u);
    EXPECT_EQ(Constants::languageCodes().size(), 100u);
    EXPECT_EQ(Constants::languages().at("mandarin"), "zh");
    EXPECT_EQ(Constants::languages().at("chinese"), "zh");
    EXPECT_EQ(Constants::languages().at("haitian creole"), "ht");
    EXPECT_EQ(Constants::languages().at("javanese"), "jw");
    EXPECT_TRUE(Constants::languageCodes().count("haw"));
    EXPECT_TRUE(Constants::languageCodes().count("yue"));
    EXPECT_EQ(Constants::defaultPrependPunctuations.size(), 13u);
    EXPECT_EQ(Constants::defaultAppendPunctuations.size(), 31u);
    EXPECT_EQ(Constants::trimLanguageTokenMarkers("<|haw|>"), "haw");
    EXPECT_TRUE(Constants::languageCodes().count(std::string(Constants::trimLanguageTokenMarkers("<|haw|>"))));
    EXPECT_EQ(Constants::trimLanguageTokenMarkers("<||>"), "");
}

TEST(ModelVariant, DescriptionsAndLanguages)
{
    ASSERT_EQ(ModelVariants::allCases.size(), 11u);
    EXPECT_EQ(description(ModelVariant::largev2), "large-v2");
    EXPECT_EQ(description(ModelVariant::tinyEn), "tiny.en");
    // Four English-only variants out of 11 leave seven multilingual ones.
    int englishOnly = 0;
    for (auto variant : ModelVariants::allCases)
        englishOnly += isMultilingual(variant) ? 0 : 1;
    EXPECT_EQ(englishOnly, 4);
    EXPECT_FALSE(isMultilingual(ModelVariant::mediumEn));
    EXPECT_TRUE(isMultilingual(ModelVariant::largev3));
    EXPECT_EQ(ModelComputeOptions{}.melCompute, platform::ComputeUnits::cpuAndGPU);
    EXPECT_EQ(ModelComputeOptions{}.audioEncoderCompute, platform::ComputeUnits::cpuAndNeuralEngine);
}

TEST(DeviceIdentifier, ReadsTheProductNameOrNothing)
{
    platform::TemporaryFolder root;
    // This reading has to come before the folders are created: it covers a machine that offers no
    // product name.
    EXPECT_EQ(machineProductName(root.path()), "");
    std::filesystem::create_directories(root.path() / "class/dmi/id");
    // The temporary stream is closed at the end of this statement, so the next line reads the
    // finished file. The line break, which Linux also puts there, must not end up in the name.
    std::ofstream(root.path() / "class/dmi/id/product_name") << "Mac14,2\n";
    EXPECT_EQ(machineProductName(root.path()), "Mac14,2");
}

TEST(QuarlekConfig, LoggingPrewarmAndLoadRules)
{
    struct LevelCase {
        bool verbose;
        Logging::Level level, expected;
    };
    // Without verbose the level is none whatever logLevel says; with it, logLevel passes through
    // unchanged.
    const LevelCase levels[] = {
        {false, Logging::Level::debug, Logging::Level::none},
        {true, Logging::Level::debug, Logging::Level::debug},
        {true, Logging::Level::error, Logging::Level::error},
    };
    for (const auto& c : levels)
        EXPECT_EQ((QuarlekConfig{.verbose = c.verbose, .logLevel = c.level}.effectiveLogLevel()), c.expected);

    EXPECT_FALSE(QuarlekConfig{}.shouldPrewarm());
    EXPECT_TRUE(QuarlekConfig{.prewarm = true}.shouldPrewarm());
    struct LoadCase {
        std::optional<bool> load;
        bool hasFolder, expected;
    };
    // An unset load leaves the decision to whether a folder is given; a set value wins over the
    // folder in both directions.
    const LoadCase loads[] = {
        {std::nullopt, true, true}, {std::nullopt, false, false}, {false, true, false}, {true, false, true}};
    for (const auto& c : loads)
        EXPECT_EQ(QuarlekConfig{.load = c.load}.shouldLoad(c.hasFolder), c.expected);

    const QuarlekConfig defaults;
    EXPECT_FALSE(defaults.computeOptions);
    EXPECT_FALSE(defaults.audioProcessor);
    EXPECT_TRUE(defaults.download);
    EXPECT_FALSE(defaults.useBackgroundDownloadSession);
}

// Every name the tables know reaches one of the public repositories.
TEST(ModelUtilities, EveryKnownModelNameMapsToAPublicCheckpoint)
{
    const std::set<std::string> published{"openai/whisper-tiny", "openai/whisper-tiny.en", "openai/whisper-base",
        "openai/whisper-base.en", "openai/whisper-small", "openai/whisper-small.en", "openai/whisper-medium",
        "openai/whisper-medium.en", "openai/whisper-large-v2", "openai/whisper-large-v3",
        "openai/whisper-large-v3-turbo", "distil-whisper/distil-large-v3"};
    // A copy, since the supported lists are appended to it. Names that then occur twice are merely
    // checked twice.
    std::vector<std::string> names = Constants::knownModels();
    for (const auto& entry : Constants::fallbackModelSupportConfig().deviceSupports)
        names.insert(names.end(), entry.models.supported.begin(), entry.models.supported.end());
    // Keeps the loop from passing without having checked anything, should the tables come back
    // empty.
    ASSERT_GT(names.size(), 20u);
    for (const auto& name : names) {
        const auto repository = ModelUtilities::checkpointRepository(name);
        // The optional is dereferenced on the next line, so a name without a repository has to end
        // the test here.
        ASSERT_TRUE(repository) << name;
        EXPECT_TRUE(published.count(*repository)) << name << " → " << *repository;
    }
    // Size endings such as _626MB do not affect the repository, and neither does _turbo:
    // openai_whisper-large-v2_turbo_955MB still maps to large-v2. It is v20240930 after large-v3
    // that leads to large-v3-turbo. A prefix with no model after it, or an unknown prefix, gives
    // no repository.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"openai_whisper-base", "openai/whisper-base"},
        {"openai_whisper-tiny.en", "openai/whisper-tiny.en"},
        {"openai_whisper-large-v3-v20240930", "openai/whisper-large-v3-turbo"},
        {"openai_whisper-large-v3-v20240930_626MB", "openai/whisper-large-v3-turbo"},
        {"openai_whisper-large-v3-v20240930_turbo_632MB", "openai/whisper-large-v3-turbo"},
        {"openai_whisper-large-v2_turbo_955MB", "openai/whisper-large-v2"},
        {"distil-whisper_distil-large-v3", "distil-whisper/distil-large-v3"},
        {"distil-whisper_distil-large-v3_594MB", "distil-whisper/distil-large-v3"},
        {"openai_whisper-", std::nullopt},
        {"someone_else-base", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ModelUtilities::checkpointRepository(name), expected) << name;
}
