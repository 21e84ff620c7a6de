/*
 * Checks the parts that the speech code shares: the compute-unit presets, the error texts and the
 * cache folders. The preset tests set strict raw values against lenient user text, and the error
 * test compares what() with whole sentences. The folder tests point XDG_CACHE_HOME at a temporary
 * folder before they ask for a path, and each gets a fresh fixture, so none sees folders made by
 * another.
 */
#include "ZerrantAudio/TTS/Common/TTSError.h"
#include "ZerrantAudio/TTS/Common/TtsBackend.h"
#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"
#include "ZerrantAudio/TTS/Common/TtsComputeUnitPreset.h"
#include "ZerrantAudio/TTS/Common/TtsConstants.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unordered_set>

using namespace zerrant;
using Preset = TtsComputeUnitPreset;
using PresetCase = TtsComputeUnitPreset::Case;

TEST(TtsComputeUnitPreset, RawValuesIdentifiersAndComputeUnits)
{
    // Raw value and identifier are separate spellings: "allAne" is what fromRawValue takes,
    // "all-ane" is what identifier() gives. The default preset has no compute units at all, hence
    // the optional.
    const struct {
        PresetCase value;
        const char* raw;
        const char* identifier;
        std::optional<platform::ComputeUnits> units;
    } rows[] = {
        {PresetCase::defaultPreset, "default", "default", std::nullopt},
        {PresetCase::allAne, "allAne", "all-ane", platform::ComputeUnits::cpuAndNeuralEngine},
        {PresetCase::cpuAndGpu, "cpuAndGpu", "cpu-and-gpu", platform::ComputeUnits::cpuAndGPU},
        {PresetCase::cpuOnly, "cpuOnly", "cpu-only", platform::ComputeUnits::cpuOnly},
    };
    const auto all = Preset::allCases();
    // Fatal on purpose: the loop below indexes rows by the position in all, so a longer list would
    // read past the table.
    ASSERT_EQ(all.size(), std::size(rows));
    // A duplicate would collapse in the set and leave it smaller than the list.
    std::unordered_set<Preset> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(all[i], Preset(row.value)) << "allCases keeps the table's order";
        EXPECT_EQ(Preset(row.value).rawValue(), row.raw);
        EXPECT_EQ(Preset(row.value).identifier(), row.identifier);
        EXPECT_EQ(Preset(row.value).computeUnits(), row.units);
        EXPECT_EQ(Preset::fromRawValue(row.raw), Preset(row.value));
    }
}

TEST(TtsComputeUnitPreset, ParsesUserTextByLowerCaseOnly)
{
    // Matching ignores case but does not trim: "Neural-Engine" is accepted, " cpu" and "cpu " are
    // not. "all" is no short form of "all-ane".
    const std::pair<const char*, std::optional<PresetCase>> cases[] = {
        {"default", PresetCase::defaultPreset},
        {"DEFAULT", PresetCase::defaultPreset},
        {"all-ane", PresetCase::allAne},
        {"ANE", PresetCase::allAne},
        {"Neural-Engine", PresetCase::allAne},
        {"cpu-and-gpu", PresetCase::cpuAndGpu},
        {"cpuAndGpu", PresetCase::cpuAndGpu},
        {"GPU", PresetCase::cpuAndGpu},
        {"CPU-Only", PresetCase::cpuOnly},
        {"cpu", PresetCase::cpuOnly},
        {"cpuonly", PresetCase::cpuOnly},
        {" cpu", std::nullopt},
        {"cpu ", std::nullopt},
        {"all", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = Preset::fromString(text);
        // Unwraps the preset to its Case so that both sides are optionals of one type and refused
        // text compares as nullopt.
        EXPECT_EQ(parsed ? std::optional(parsed->value()) : std::nullopt, expected) << '"' << text << '"';
    }
    // fromRawValue is the strict way in: it refuses the identifier spelling and other capitals,
    // both of which fromString takes.
    EXPECT_TRUE(Preset::fromRawValue("cpuAndGpu").has_value());
    EXPECT_FALSE(Preset::fromRawValue("cpu-and-gpu").has_value());
    EXPECT_FALSE(Preset::fromRawValue("CPUONLY").has_value());
}

TEST(TTSError, TextsOfEveryKind)
{
    const std::pair<TTSError, const char*> cases[] = {
        {TTSError::downloadFailed("timed out"), "Download failed: timed out"},
        {TTSError::corruptedModel("kokoro"), "Model kokoro is corrupted"},
        {TTSError::modelNotFound("kokoro"), "Model kokoro not found"},
        {TTSError::processingFailed("bad input"), "Processing failed: bad input"},
        {TTSError::processingFailed(""), "Processing failed: "},
    };
    for (const auto& [error, text] : cases)
        EXPECT_STREQ(error.what(), text);
    EXPECT_EQ(TTSError::modelNotFound("x").kind(), TTSErrorKind::modelNotFound);
    // description() gives the kind with its quoted argument, not the sentence that what() returns.
    EXPECT_EQ(TTSError::modelNotFound("x").description(), "modelNotFound(\"x\")");
    EXPECT_EQ(TtsConstants::defaultVoice, "af_heart");
    EXPECT_NE(TtsBackend::pocketTts, TtsBackend::supertonic3);
}

// The order of the members matters: redirected takes its value from cache.path(), so cache must be
// built first. Destruction runs the other way, so the redirection ends before the folder object
// does.
class TtsCacheFolders : public ::testing::Test {
protected:
    platform::testsupport::TemporaryFolder cache;
    platform::testsupport::ScopedEnvironment redirected{"XDG_CACHE_HOME", cache.path().string()};
    std::filesystem::path base() const { return cache.path() / "zerrantaudio"; }
};

TEST_F(TtsCacheFolders, CreatesBothFoldersWhenNeitherExists)
{
    // Called first, on an empty cache, so this one call has to bring both the base folder and
    // Models into being.
    EXPECT_EQ(TtsCacheDirectory::modelsDirectory(), base() / "Models");
    EXPECT_TRUE(std::filesystem::is_directory(base() / "Models"));
    EXPECT_EQ(TtsCacheDirectory::baseDirectory(), base());
}

TEST_F(TtsCacheFolders, CreatesOnlyModelsWhenTheBaseExists)
{
    std::filesystem::create_directories(base());
    // The marker shows that an existing base folder keeps its contents.
    platform::writeFileAtomically(base() / "keep.txt", "x");
    EXPECT_EQ(TtsCacheDirectory::modelsDirectory(), base() / "Models");
    EXPECT_TRUE(std::filesystem::is_directory(base() / "Models"));
    EXPECT_EQ(platform::readFile(base() / "keep.txt"), "x");
}

TEST_F(TtsCacheFolders, APlainFileAtTheBaseIsReturnedAsItIs)
{
    // A file now sits where the folder belongs. baseDirectory still returns the path and leaves
    // the file alone; the failure only shows once Models has to be made below it.
    platform::writeFileAtomically(base(), "not a folder");
    EXPECT_EQ(TtsCacheDirectory::baseDirectory(), base());
    EXPECT_TRUE(std::filesystem::is_regular_file(base()));
    EXPECT_THROW(TtsCacheDirectory::modelsDirectory(), platform::FileError) << "Models cannot be made inside a file";
}
