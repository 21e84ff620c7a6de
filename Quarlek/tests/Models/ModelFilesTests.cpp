/*
 * Checks model lookup, folder completeness, variant detection and name sorting against small
 * folder trees and tables of cases. Model files hold a single character, because these checks
 * depend on which paths exist rather than on content. Some tests change their temporary tree
 * between checks, so later expectations rest on earlier steps.
 */
#include "Quarlek/Models/ModelFiles.h"
#include "Quarlek/Models/ModelNames.h"
#include "Quarlek/Models/ModelState.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace quarlek;
namespace fs = std::filesystem;

namespace {

// Callers pass paths whose parent folders do not exist yet, so this relies on writeFileAtomically
// to create them.
void touch(const fs::path& file) { platform::writeFileAtomically(file, std::string("x")); }

void writeRuntimeModel(const fs::path& folder)
{
    touch(folder / "model.pt");
    touch(folder / "coremldata.bin");
}

} // namespace

TEST(ModelState, DescriptionsAndBusyStates)
{
    // The last column is true only for the four states that are under way; the settled ones,
    // unloaded included, are not busy.
    const std::vector<std::tuple<ModelState, std::string, bool>> cases{
        {ModelState::unloading, "Unloading", true}, {ModelState::unloaded, "Unloaded", false},
        {ModelState::loading, "Loading", true}, {ModelState::loaded, "Loaded", false},
        {ModelState::prewarming, "Specializing", true}, {ModelState::prewarmed, "Specialized", false},
        {ModelState::downloading, "Downloading", true}, {ModelState::downloaded, "Downloaded", false}};
    for (const auto& [state, text, busy] : cases) {
        EXPECT_EQ(description(state), text);
        EXPECT_EQ(isBusy(state), busy) << text;
    }
}

TEST(ModelFiles, DetectsCompiledModelBeforePackage)
{
    platform::testsupport::TemporaryFolder scratch;
    // The four layouts are a compiled folder beside a package, a package alone, a package with
    // model.pt at its root, and an empty folder.
    const fs::path both = scratch.path() / "both", packageOnly = scratch.path() / "package",
                   runtimePackage = scratch.path() / "runtime", neither = scratch.path() / "neither";
    fs::create_directories(both / "AudioEncoder.mlmodelc");
    touch(both / "AudioEncoder.mlpackage/Data/duz.apple.CoreML/model.mlmodel");
    touch(packageOnly / "AudioEncoder.mlpackage/Data/duz.apple.CoreML/model.mlmodel");
    writeRuntimeModel(runtimePackage / "AudioEncoder.mlpackage");
    fs::create_directories(neither);

    // A named search answers with a path even when nothing is there: the empty folder yields the
    // .mlmodelc path, and the runtime package yields the inner model.mlmodel path although that
    // file was not written.
    const std::vector<std::pair<fs::path, fs::path>> cases{
        {both, both / "AudioEncoder.mlmodelc"},
        {packageOnly, packageOnly / "AudioEncoder.mlpackage/Data/duz.apple.CoreML/model.mlmodel"},
        {runtimePackage, runtimePackage / "AudioEncoder.mlpackage/Data/duz.apple.CoreML/model.mlmodel"},
        {neither, neither / "AudioEncoder.mlmodelc"},
    };
    for (const auto& [folder, expected] : cases) {
        EXPECT_EQ(ModelUtilities::detectModelURL(folder, "AudioEncoder"), expected);
        EXPECT_EQ(ModelUtilities::detectModelURL(folder, "AudioEncoder", false), expected);
    }

    // Recursive search finds a nested compiled model and never a package.
    touch(neither / "a/b/AudioEncoder.mlmodelc/model.pt");
    EXPECT_EQ(ModelUtilities::detectModelURL(neither, "AudioEncoder", true), neither / "a/b/AudioEncoder.mlmodelc");
    // The recursive search ignores the package and falls back to the top-level .mlmodelc path,
    // which does not exist here.
    EXPECT_EQ(ModelUtilities::detectModelURL(packageOnly, "AudioEncoder", true), packageOnly / "AudioEncoder.mlmodelc");

    // Any compiled model wins over a package, whatever the listing order.
    const fs::path mixed = scratch.path() / "mixed";
    // A.mlpackage sorts before B.mlmodelc, so simply taking the first entry by name would give the
    // wrong answer.
    fs::create_directories(mixed / "A.mlpackage");
    fs::create_directories(mixed / "B.mlmodelc");
    EXPECT_EQ(ModelUtilities::detectModelURL(mixed), mixed / "B.mlmodelc");
    fs::remove_all(mixed / "B.mlmodelc");
    EXPECT_EQ(ModelUtilities::detectModelURL(mixed), mixed / "A.mlpackage/Data/duz.apple.CoreML/model.mlmodel");
    // Without a name there is no path to fall back on, so a missing folder gives nullopt.
    EXPECT_EQ(ModelUtilities::detectModelURL(scratch.path() / "missing"), std::nullopt);
}

TEST(ModelFiles, CompleteFolderHoldsEveryStageWithModuleAndDescription)
{
    platform::testsupport::TemporaryFolder scratch;
    const fs::path folder = scratch.path();
    writeRuntimeModel(folder / "MelSpectrogram.mlmodelc");
    // One stage is a package on purpose: a complete folder may mix packages and compiled folders.
    writeRuntimeModel(folder / "AudioEncoder.mlpackage");
    touch(folder / "TextDecoder.mlmodelc/model.pt");
    EXPECT_FALSE(ModelUtilities::hasCompleteModels(folder)) << "the decoder has no description";
    touch(folder / "TextDecoder.mlmodelc/coremldata.bin");
    EXPECT_TRUE(ModelUtilities::hasCompleteModels(folder));
}

TEST(ModelNames, DetectsVariantFromVocabularyAndWidth)
{
    // The vocabulary size picks the family, then the width picks the size within it. 51864 x 1280
    // matches no English-only size and falls back to baseEn, while 51866 gives largev3 at each
    // width tried.
    const std::vector<std::tuple<int64_t, int64_t, ModelVariant>> cases{
        {51864, 384, ModelVariant::tinyEn}, {51864, 512, ModelVariant::baseEn}, {51864, 768, ModelVariant::smallEn},
        {51864, 1024, ModelVariant::mediumEn}, {51864, 1280, ModelVariant::baseEn}, {51864, 640, ModelVariant::baseEn},
        {51865, 384, ModelVariant::tiny}, {51865, 512, ModelVariant::base}, {51865, 768, ModelVariant::small},
        {51865, 1024, ModelVariant::medium}, {51865, 1280, ModelVariant::largev2}, {51865, 640, ModelVariant::base},
        {51866, 384, ModelVariant::largev3}, {51866, 1280, ModelVariant::largev3}, {51866, 7, ModelVariant::largev3},
        {50000, 384, ModelVariant::base}};
    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture(lines);
    for (const auto& [vocabulary, width, expected] : cases)
        EXPECT_EQ(ModelUtilities::detectVariant(vocabulary, width), expected) << vocabulary << " x " << width;
    // Exactly one line is expected: an odd width under a known vocabulary, such as 51865 x 640,
    // falls back without logging.
    EXPECT_EQ(lines, std::vector<std::string>{"Unrecognized vocabulary size: 50000, defaulting to base variant"});

    EXPECT_EQ(ModelUtilities::tokenizerRepository(ModelVariant::tinyEn), "openai/whisper-tiny.en");
    EXPECT_EQ(ModelUtilities::tokenizerRepository(ModelVariant::largev2), "openai/whisper-large-v2");
}

TEST(ModelNames, FormatsModelFoldersBySizeThenName)
{
    // Paths are cut to their first component, repeats merge into one entry, and names that are not
    // models, such as foo or README.md, are dropped. tiny comes before base although b sorts
    // before t, and within one size tiny comes before tiny.en.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases{
        {{"openai_whisper-base", "openai_whisper-tiny", "distil-whisper_distil-large-v3", "foo"},
            {"openai_whisper-tiny", "openai_whisper-base", "distil-whisper_distil-large-v3"}},
        {{"openai_whisper-tiny.en/AudioEncoder.mlmodelc/model.mil", "openai_whisper-tiny/config.json",
             "openai_whisper-large-v3_turbo/TextDecoder.mlmodelc/weights", "README.md", "config.json"},
            {"openai_whisper-tiny", "openai_whisper-tiny.en", "openai_whisper-large-v3_turbo"}},
        {{"openai_whisper-small/a", "openai_whisper-small/b", "openai_whisper-small"}, {"openai_whisper-small"}},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ModelUtilities::formatModelFiles(input), expected);
}
