/*
 * Checks how a CTC model set is named, found, downloaded and loaded, with a loopback hub in place
 * of the real one and temporary folders for the models. Most tests put a folder into a certain
 * state, call CtcModels, and then look at three things: the result or error, the number of
 * requests the hub saw, and the exact log lines. The base URL of the registry is shared by the
 * process, so the fixture sets it before each test and clears it afterwards.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModelsError.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/CtcTinyModels.h"
#include "ZerrantAudio/Testing/CtcTokenizerFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace ctcTiny = testsupport::CtcTinyModels;
using platform::testsupport::ScopedEnvironment;

// The raw values and repository names are stored or sent outside the program, so they are pinned
// as literal text here.
TEST(CtcModelVariant, RawValuesNamesAndRepositories)
{
    EXPECT_EQ(allCases<CtcModelVariant>.size(), 2u);
    EXPECT_EQ(allCases<CtcModelVariant>[0], CtcModelVariant::ctc110m);
    EXPECT_EQ(rawValue(CtcModelVariant::ctc06b), "ctc06b");
    EXPECT_EQ(fromRawValue<CtcModelVariant>("ctc110m"), CtcModelVariant::ctc110m);
    // Only the exact raw value is accepted: another case, a part of the name, an empty string or a
    // trailing space gives no variant.
    for (const char* other : {"CTC110M", "Ctc06b", "ctc", "", "ctc110m "})
        EXPECT_FALSE(fromRawValue<CtcModelVariant>(other)) << other;
    EXPECT_EQ(displayName(CtcModelVariant::ctc110m), "Parakeet CTC 110M (hybrid)");
    EXPECT_EQ(displayName(CtcModelVariant::ctc06b), "Parakeet CTC 0.6B (pure)");
    EXPECT_EQ(rawValue(repo(CtcModelVariant::ctc110m)), "ZerrantInference/parakeet-ctc-110m-coreml");
    EXPECT_EQ(rawValue(repo(CtcModelVariant::ctc06b)), "ZerrantInference/parakeet-ctc-0.6b-coreml");
    // The cache folder is named after the repository without its owner, inside a folder called
    // Models.
    EXPECT_EQ(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b).filename(), "parakeet-ctc-0.6b-coreml");
    EXPECT_EQ(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m).parent_path().filename(), "Models");
    const auto configuration = CtcModels::defaultConfiguration();
    EXPECT_EQ(configuration.computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
}

// The CTC repositories on a loopback hub and an empty models root; every
// log line of the model set is kept.
class CtcModelSet : public ::testing::Test {
protected:
    void SetUp() override { ModelRegistry::setBaseURL(hub.baseUrl()); }
    // Runs before the members are destroyed, so the registry stops pointing at the hub while the
    // hub still exists.
    void TearDown() override { ModelRegistry::setBaseURL(std::nullopt); }

    // The folder name that belongs to the variant. Downloads go to a folder of this name, even
    // when the caller passes another one beside it.
    fs::path folderOf(CtcModelVariant variant) const { return models.path() / folderName(repo(variant)); }
    // Counts requests for a single file, which shows what was fetched rather than just that
    // something was.
    size_t fileRequests(CtcModelVariant variant, const std::string& path) const
    {
        return hub.fileRequests(ctcTiny::repositoryId(variant), path);
    }
    std::vector<std::string> lines() const { return logged.messagesOf("CtcModels"); }
    void forget() { logged.forget(); }

    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder models;
    // Unset so that a token in the environment of whoever runs the tests plays no part.
    ScopedEnvironment token{"HF_TOKEN", std::nullopt};
    platform::testsupport::RecordedLog logged;
};

// With the models and the vocabulary in place, nothing may go to the network. The hook refuses
// each request and counts it, so even an attempt whose failure was swallowed would show.
TEST_F(CtcModelSet, ACompleteFolderLoadsWithEveryRequestRefused)
{
    const fs::path folder = folderOf(CtcModelVariant::ctc110m);
    ctcTiny::writeRepository(folder);
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope(refuse);

    EXPECT_TRUE(CtcModels::modelsExist(folder));
    const auto loaded = CtcModels::downloadAndLoad(folder, CtcModelVariant::ctc110m);
    EXPECT_EQ(refuse->asked, 0);
    EXPECT_EQ(loaded.variant(), CtcModelVariant::ctc110m);
    EXPECT_EQ(loaded.melSpectrogram().url(), folder / "MelSpectrogram.mlmodelc");
    EXPECT_EQ(loaded.encoder().url(), folder / "AudioEncoder.mlmodelc");
    EXPECT_EQ(loaded.vocabulary().size(), testsupport::CtcTokenizerFixture::tokens().size());
    EXPECT_EQ(loaded.vocabulary().at(testsupport::CtcTokenizerFixture::tokenId("▁velo")), "▁velo");
    EXPECT_EQ(loaded.configuration(), CtcModels::defaultConfiguration());
    const std::string name = "Parakeet CTC 110M (hybrid)";
    // The whole list is compared, so an additional line or a changed order fails as well.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Preparing CTC models (" + name + ") at: " + folder.string(), "CTC models already present at: " + folder.string(), "Loading CTC models (" + name + ") from: " + folder.string(), "Loaded CTC vocabulary with 23 tokens from " + (folder / "vocab.json").string(), "Successfully loaded CTC models (" + name + ") and vocabulary"}));
}

// The vocabulary counts as part of the set: with both models there but no vocab.json, the folder
// is incomplete.
TEST_F(CtcModelSet, AFolderWithoutItsVocabularyIsNotPresentAndGetsIt)
{
    ctcTiny::serveRepository(hub, CtcModelVariant::ctc06b);
    const fs::path folder = folderOf(CtcModelVariant::ctc06b);
    ctcTiny::writeRepository(folder, {.withVocabulary = false});
    EXPECT_FALSE(CtcModels::modelsExist(folder));

    EXPECT_EQ(CtcModels::download(folder, CtcModelVariant::ctc06b), folder);
    EXPECT_TRUE(CtcModels::modelsExist(folder));
    // Just the file that was lacking is fetched; the mel model already on disk is not requested
    // again.
    EXPECT_EQ(fileRequests(CtcModelVariant::ctc06b, "vocab.json"), 1u);
    EXPECT_EQ(fileRequests(CtcModelVariant::ctc06b, "MelSpectrogram.mlmodelc/model.pt"), 0u);
    EXPECT_EQ(CtcModels::loadVocabulary(folder).at(testsupport::CtcTokenizerFixture::tokenId("▁rocks")), "▁rocks");
}

TEST_F(CtcModelSet, AnEmptyRootIsDownloadedOnceAndThenServedLocally)
{
    ctcTiny::serveRepository(hub, CtcModelVariant::ctc110m);
    const fs::path folder = folderOf(CtcModelVariant::ctc110m);
    const auto loaded = CtcModels::downloadAndLoad(folder, CtcModelVariant::ctc110m);
    EXPECT_EQ(loaded.vocabulary().size(), 23u);
    EXPECT_TRUE(fs::exists(folder / "tokenizer.json"));
    EXPECT_EQ(fileRequests(CtcModelVariant::ctc110m, "AudioEncoder.mlmodelc/model.pt"), 1u);
    EXPECT_EQ(lines().back(), "Successfully loaded CTC models (Parakeet CTC 110M (hybrid)) and vocabulary");
    // The count is taken after the first load, so the second must be served entirely from disk.
    const auto before = hub.requestCount();
    CtcModels::downloadAndLoad(folder, CtcModelVariant::ctc110m);
    EXPECT_EQ(hub.requestCount(), before);
}

// A caller may pass a folder whose name is not the variant's. The set then lives beside it under
// the variant's own name, and the caller's folder is neither read nor changed.
TEST_F(CtcModelSet, AFolderOfAnotherNameUsesTheVariantsFolderForEverything)
{
    ctcTiny::serveRepository(hub, CtcModelVariant::ctc110m);
    const fs::path mine = models.path() / "mine";
    // A decoy: if this vocabulary were read, token 0 would have this text instead of "<unk>"
    // below.
    platform::writeFileAtomically(mine / "vocab.json", std::string(R"({"0": "not this set's"})"));
    platform::writeFileAtomically(mine / "notes.txt", std::string("kept"));
    const fs::path folder = folderOf(CtcModelVariant::ctc110m);
    EXPECT_EQ(CtcModels::download(mine, CtcModelVariant::ctc110m), folder);
    // Planted after the first download. It should survive an ordinary load and disappear when the
    // download is forced.
    platform::writeFileAtomically(folder / "stale.txt", std::string("old"));

    const auto loaded = CtcModels::load(mine, CtcModelVariant::ctc110m);
    EXPECT_EQ(loaded.encoder().url(), folder / "AudioEncoder.mlmodelc");
    EXPECT_EQ(loaded.vocabulary().at(0), "<unk>");
    EXPECT_EQ(loaded.folder(), folder);

    // Forced: only the variant's folder goes, and is fetched again.
    EXPECT_EQ(CtcModels::download(mine, CtcModelVariant::ctc110m, true), folder);
    EXPECT_FALSE(fs::exists(folder / "stale.txt"));
    EXPECT_TRUE(CtcModels::modelsExist(folder));
    // One request from the first download and one from the forced one; the load between them adds
    // none.
    EXPECT_EQ(fileRequests(CtcModelVariant::ctc110m, "MelSpectrogram.mlmodelc/model.pt"), 2u);
    EXPECT_EQ(platform::readFile(mine / "notes.txt"), "kept");
    EXPECT_TRUE(fs::exists(mine / "vocab.json"));
}

// Keys have to be whole numbers that fit 64 bits. "+7" becomes 7 and "-1" stays -1, while "x", "",
// "1.5" and the twenty-digit key are skipped without losing the rest. A single value that is not a
// string, like the 2 for key "1", empties the whole vocabulary, as does a file that is not an
// object.
TEST_F(CtcModelSet, VocabularyFilesOfEveryForm)
{
    const fs::path folder = models.path() / "vocabulary";
    const fs::path file = folder / "vocab.json";
    const struct {
        const char* content;
        std::map<int64_t, std::string> expected;
    } cases[] = {
        {R"({"12": "a", "+7": "b", "-1": "c", "x": "d", "": "e", "1.5": "f", "99999999999999999999": "g"})",
            {{12, "a"}, {7, "b"}, {-1, "c"}}},
        {R"(["a", "b"])", {}},
        {R"({"0": "a", "1": 2})", {}},
        {R"("text")", {}},
        {R"({})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        platform::writeFileAtomically(file, std::string(c.content));
        forget();
        const auto vocabulary = CtcModels::loadVocabulary(folder);
        // Copied into an ordered map to compare it with the expected one, whatever order the
        // vocabulary keeps.
        const std::map<int64_t, std::string> ordered(vocabulary.begin(), vocabulary.end());
        EXPECT_EQ(ordered, c.expected);
        // An empty vocabulary is still reported as loaded, with 0 tokens, and raises no error.
        EXPECT_EQ(lines(), std::vector<std::string>{"Loaded CTC vocabulary with " + std::to_string(c.expected.size()) + " tokens from " + file.string()});
    }

    // Text that is not JSON throws, unlike valid JSON of the wrong shape, which gives an empty
    // vocabulary.
    platform::writeFileAtomically(file, std::string("{not json"));
    EXPECT_THROW(CtcModels::loadVocabulary(folder), std::exception);
    fs::remove(file);
    fs::create_directories(file); // there, but no file to read
    EXPECT_THROW(CtcModels::loadVocabulary(folder), std::exception);
    fs::remove(file);
    // A file that is not there has its own error kind, with the path in the message, so callers
    // can tell it from one that cannot be read.
    const auto missing = platform::testsupport::thrownError<AsrModelsError>([&] { CtcModels::loadVocabulary(folder); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), AsrModelsErrorKind::modelNotFound);
    EXPECT_EQ(std::string(missing->what()), "ASR model 'vocab.json' not found at: " + file.string());
}

// The direct load takes the folder as given, whatever its name, and never turns to the hub.
TEST_F(CtcModelSet, TheDirectLoadNamesWhatIsMissingAndNeverFetches)
{
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope(refuse);
    const fs::path folder = models.path() / "direct";
    ctcTiny::writeRepository(folder);
    // The files are the same for both variants here; the argument is simply the label the loaded
    // set carries.
    const auto loaded = CtcModels::loadDirect(folder, CtcModelVariant::ctc06b);
    EXPECT_EQ(loaded.variant(), CtcModelVariant::ctc06b);
    EXPECT_EQ(loaded.folder(), folder);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Loading CTC models directly from: " + folder.string(), "Loaded MelSpectrogram directly from: " + (folder / "MelSpectrogram.mlmodelc").string(), "Loaded AudioEncoder directly from: " + (folder / "AudioEncoder.mlmodelc").string(), "CTC models loaded with computeUnits: cpuAndNeuralEngine", "Loaded CTC vocabulary with 23 tokens from " + (folder / "vocab.json").string(), "Successfully loaded CTC models directly (23 vocab tokens)"}));

    const struct {
        const char* removed;
        std::string text;
    } cases[] = {
        {"vocab.json", "ASR model 'vocab.json' not found at: " + (folder / "vocab.json").string()},
        {"AudioEncoder.mlmodelc", "ASR model 'AudioEncoder' not found at: " + (folder / "AudioEncoder.mlmodelc").string()},
        {"MelSpectrogram.mlmodelc", "ASR model 'MelSpectrogram' not found at: " + (folder / "MelSpectrogram.mlmodelc").string()},
    };
    // Nothing is put back between cases, so the folder loses one more item each time. Each error
    // still names the latest removal, which shows the order of the checks: mel model, encoder,
    // vocabulary. With the mel model removed first, the later cases would all report it instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        fs::remove_all(folder / c.removed);
        const auto error = platform::testsupport::thrownError<AsrModelsError>(
            [&] { CtcModels::loadDirect(folder, CtcModelVariant::ctc110m); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), AsrModelsErrorKind::modelNotFound);
        EXPECT_EQ(std::string(error->what()), c.text);
    }
    EXPECT_EQ(refuse->asked, 0);
}

// A folder ending in .mlpackage has to be compiled before it can load, and the compiled copy goes
// to the temporary folder.
TEST_F(CtcModelSet, APackageIsCompiledOnceIntoATemporaryFolderThatGoes)
{
    platform::testsupport::TemporaryFolder temporary;
    // Gives the compiled copies a folder of their own, so the check at the end can tell whether
    // something was left behind.
    ScopedEnvironment tmpdir{"TMPDIR", temporary.path().string()};
    // The folder is a package: the models inside it cannot load as they are.
    const fs::path package = models.path() / "CtcSet.mlpackage";
    ctcTiny::writeRepository(package);
    ctcTiny::writeMelSpectrogram(models.path() / "mel");
    // Puts the files of a mel model at the top of the package, so that compiling the package
    // itself gives a model that loads.
    for (const auto& entry : fs::directory_iterator(models.path() / "mel" / "MelSpectrogram.mlmodelc"))
        fs::copy(entry.path(), package / entry.path().filename());

    const auto loaded = CtcModels::loadDirect(package, CtcModelVariant::ctc110m);
    // The "audio" input belongs to the mel model, so finding it shows that the compiled package
    // was loaded.
    EXPECT_NE(loaded.melSpectrogram().modelDescription().input("audio"), nullptr);
    const auto all = lines();
    // One failed attempt for each of the two models in the set.
    EXPECT_EQ(std::count(all.begin(), all.end(), "Direct load failed, attempting compilation..."), 2);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& line) { return line.starts_with("Loaded MelSpectrogram"); }), 0);
    EXPECT_EQ(all.back(), "Successfully loaded CTC models directly (23 vocab tokens)");
    // Checked while `loaded` is still alive: the compiled copy is removed once loading ends, not
    // when the models are released.
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

} // namespace
} // namespace zerrant
