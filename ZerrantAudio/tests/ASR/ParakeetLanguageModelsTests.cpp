/*
 * Tests the download, presence check, vocabulary parsing and loading of a Parakeet language model
 * set against a hub on the loopback interface. The fixture points the model registry at that hub,
 * and tests that need the Mandarin repository call serve() first. Results are judged by four
 * traces: returned paths and objects, the model names reported as compiled, the hub's request
 * counts, and the recorded log, which forget() clears between steps. The last test puts a second
 * description through the same template to show that file names, blank id and log category come
 * from the description.
 */
#include "ZerrantAudio/ASR/CTC/CtcZhCnModels.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModelsError.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/CtcZhCnTinyModels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/PrivateUserFolders.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace mandarinTiny = testsupport::CtcZhCnTinyModels;
using platform::ComputeUnits;
using platform::LogLevel;
using platform::ModelConfiguration;
using platform::testsupport::ScopedEnvironment;

// Three entries, which is where the "3 tokens" in the expected log lines comes from.
const std::string kMandarinSetVocabulary = R"({"0": "<blk>", "1": "▁你好", "2": "世界"})";
const std::string kInt8 = "Encoder-v2-int8.mlmodelc";
const std::string kFp32 = "Encoder-v1-fp32.mlmodelc";

using LanguageSetLine = platform::testsupport::RecordedLog::Line;

// The Mandarin repository on a loopback hub, an empty models root and
// private user folders; every log line is kept.
class MandarinModelSet : public ::testing::Test, public platform::testsupport::RecordedLog {
protected:
    // The base URL is set through a static call and so is not tied to this object; TearDown clears
    // it, or later tests would still point at a hub that is gone.
    void SetUp() override { ModelRegistry::setBaseURL(hub.baseUrl()); }
    void TearDown() override { ModelRegistry::setBaseURL(std::nullopt); }

    // Kept out of SetUp because the presence and vocabulary tests work on local files alone, and
    // the joint test serves a repository of its own.
    void serve() { mandarinTiny::serveRepository(hub, kMandarinSetVocabulary); }
    // The folder name matters: the loader looks for this name beside whatever directory it is
    // given, as the tests with other directory names show.
    fs::path setFolder() const { return models.path() / "parakeet-ctc-zh-cn"; }
    // The hub's count keeps growing through a test, so table rows compare it with a value taken
    // beforehand.
    size_t fileRequests(const std::string& model) const
    {
        return hub.fileRequests(mandarinTiny::repositoryId(), model + "/model.pt");
    }

    // The model names the progress callback was told were compiled.
    DownloadUtils::ProgressHandler compiledInto(std::vector<std::string>& names)
    {
        // The handler holds a reference to the caller's vector, which must outlive the call it is
        // passed to. Reports from other phases, and compiling reports without a name, are dropped.
        return [&names](const DownloadUtils::DownloadProgress& report) {
            if (report.phase.kind == DownloadUtils::DownloadPhase::Kind::compiling && !report.phase.modelName.empty())
                names.push_back(report.phase.modelName);
        };
    }

    platform::testsupport::PrivateUserFolders userFolders;
    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder models;
    // These three variables are held without a value while the fixture lives, so a token set on
    // the developer's machine cannot influence the requests.
    ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
};

TEST_F(MandarinModelSet, ADownloadFetchesBothEncodersButChecksOnlyTheChosenOneUnlessBothAreAsked)
{
    serve();
    const struct {
        bool useInt8;
        bool both;
        // Order counts: the preprocessor and decoder come first, then the chosen encoder, and the
        // other encoder last if both are asked for.
        std::vector<std::string> compiled;
    } cases[] = {
        {true, false, {"Preprocessor.mlmodelc", "Decoder.mlmodelc", kInt8}},
        {false, false, {"Preprocessor.mlmodelc", "Decoder.mlmodelc", kFp32}},
        {true, true, {"Preprocessor.mlmodelc", "Decoder.mlmodelc", kInt8, kFp32}},
        {false, true, {"Preprocessor.mlmodelc", "Decoder.mlmodelc", kFp32, kInt8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.useInt8 ? "int8" : "fp32") + (c.both ? " with both" : ""));
        // Each row needs an empty folder; with the files of the row before still there, the
        // download would return early and request nothing.
        fs::remove_all(setFolder());
        forget();
        const auto int8Before = fileRequests(kInt8);
        const auto fp32Before = fileRequests(kFp32);
        std::vector<std::string> compiled;
        EXPECT_EQ(CtcZhCnModels::download(setFolder(), c.useInt8, c.both, false, compiledInto(compiled)), setFolder());
        EXPECT_EQ(compiled, c.compiled);
        // The catalogue asks for all four files, so both arrive either way.
        EXPECT_EQ(fileRequests(kInt8) - int8Before, 1u);
        EXPECT_EQ(fileRequests(kFp32) - fp32Before, 1u);
        EXPECT_TRUE(fs::exists(setFolder() / "vocab.json"));
        EXPECT_EQ(messagesOf("CtcZhCnModels"), (std::vector<std::string>{"Preparing CTC zh-CN models at: " + setFolder().string(),
                                                   "Successfully downloaded CTC zh-CN models"}));
    }

    // The folder is now complete from the last row. A repeated download must stop at the presence
    // check: no request to the hub and no model compiled, even with both encoders asked for.
    forget();
    const auto before = hub.requestCount();
    std::vector<std::string> compiled;
    EXPECT_EQ(CtcZhCnModels::download(setFolder(), true, true, false, compiledInto(compiled)), setFolder());
    EXPECT_EQ(hub.requestCount(), before);
    EXPECT_TRUE(compiled.empty());
    EXPECT_EQ(messagesOf("CtcZhCnModels"), (std::vector<std::string>{"Preparing CTC zh-CN models at: " + setFolder().string(),
                                               "CTC zh-CN models already present at: " + setFolder().string()}));
}

TEST_F(MandarinModelSet, ALoadTakesTheChosenEncoderAndLogsItsPrecision)
{
    serve();
    CtcZhCnModels::download(setFolder());
    const struct {
        bool useInt8;
        std::string file;
        std::string word;
    } cases[] = {
        {true, kInt8, "int8"},
        {false, kFp32, "fp32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        forget();
        std::vector<std::string> compiled;
        const auto loaded = CtcZhCnModels::load(setFolder(), c.useInt8, std::nullopt, compiledInto(compiled));
        // Loading takes the encoder before the decoder, unlike the download's check, which takes
        // it after.
        EXPECT_EQ(compiled, (std::vector<std::string>{"Preprocessor.mlmodelc", c.file, "Decoder.mlmodelc"}));
        EXPECT_EQ(loaded.encoder().url(), setFolder() / c.file);
        EXPECT_EQ(loaded.preprocessor().url(), setFolder() / "Preprocessor.mlmodelc");
        EXPECT_EQ(loaded.decoder().url(), setFolder() / "Decoder.mlmodelc");
        EXPECT_FALSE(loaded.joint());
        // The blank id is 7000 although this vocabulary has three tokens, so it cannot come from
        // the vocabulary's size.
        EXPECT_EQ(loaded.blankId(), 7000);
        EXPECT_EQ(loaded.configuration(), (ModelConfiguration{ComputeUnits::cpuAndNeuralEngine, true}));
        EXPECT_EQ(loaded.vocabulary(), (AsrVocabulary{{0, "<blk>"}, {1, "▁你好"}, {2, "世界"}}));
        EXPECT_EQ(messagesOf("CtcZhCnModels"),
            (std::vector<std::string>{"Loading CTC zh-CN models from: " + setFolder().string(),
                "Loaded preprocessor, encoder (" + c.word + "), decoder",
                "Loaded CTC zh-CN vocabulary with 3 tokens from " + (setFolder() / "vocab.json").string(),
                "Successfully loaded CTC zh-CN models with 3 tokens"}));
    }

    // A given configuration is kept and its units reach every model; copies share the models.
    const ModelConfiguration gpu{ComputeUnits::cpuAndGPU, false};
    const auto loaded = CtcZhCnModels::load(setFolder(), true, gpu);
    const auto copy = loaded;
    EXPECT_EQ(copy.configuration(), gpu);
    EXPECT_EQ(copy.encoder().configuration().computeUnits, ComputeUnits::cpuAndGPU);
    // Comparing addresses, not contents, shows that the copy refers to the same vocabulary object.
    EXPECT_EQ(&copy.vocabulary(), &loaded.vocabulary());
}

TEST_F(MandarinModelSet, DownloadAndLoadFromTheDefaultFolderNeverChecksTheOtherEncoder)
{
    serve();
    std::vector<std::string> compiled;
    // With no folder given, the set goes to the default cache directory, which the fixture's
    // private user folders keep away from the real one.
    const auto loaded = CtcZhCnModels::downloadAndLoad(std::nullopt, false, std::nullopt, compiledInto(compiled));
    const fs::path cache = CtcZhCnModels::defaultCacheDirectory();
    EXPECT_TRUE(cache.string().starts_with(userFolders.root().string())) << cache;
    EXPECT_EQ(cache.filename(), "parakeet-ctc-zh-cn");
    EXPECT_EQ(loaded.encoder().url(), cache / kFp32);
    // Six names, because two passes report here: the download's check, with the encoder last, and
    // then the load, with the encoder in the middle. The int8 encoder is in neither.
    EXPECT_EQ(compiled, (std::vector<std::string>{"Preprocessor.mlmodelc", "Decoder.mlmodelc", kFp32,
                            "Preprocessor.mlmodelc", kFp32, "Decoder.mlmodelc"}));
    EXPECT_EQ(CtcZhCnModels::defaultConfiguration(), (ModelConfiguration{ComputeUnits::cpuAndNeuralEngine, true}));
}

TEST_F(MandarinModelSet, ThePresenceCheckWantsEitherEncoderBesideTheOtherFilesOfTheSetsFolder)
{
    // Rebuilds the set's folder from nothing with just the named entries. Models are empty
    // directories and the vocabulary is an empty array, so a true answer shows that the check
    // looks at presence and not at content.
    const auto place = [&](const std::vector<std::string>& names) {
        fs::remove_all(setFolder());
        for (const auto& name : names) {
            if (name == "vocab.json")
                platform::writeFileAtomically(setFolder() / name, std::string("[]"));
            else
                fs::create_directories(setFolder() / name);
        }
    };
    const std::string pre = "Preprocessor.mlmodelc";
    const std::string dec = "Decoder.mlmodelc";
    const std::string vocab = "vocab.json";
    // Either encoder will do, but the preprocessor, decoder and vocabulary are each required; the
    // last four rows leave out one requirement at a time.
    const struct {
        std::vector<std::string> present;
        bool exists;
    } cases[] = {
        {{pre, kInt8, dec, vocab}, true},
        {{pre, kFp32, dec, vocab}, true},
        {{pre, kInt8, kFp32, dec, vocab}, true},
        {{pre, dec, vocab}, false},
        {{kInt8, dec, vocab}, false},
        {{pre, kInt8, vocab}, false},
        {{pre, kInt8, dec}, false},
    };
    for (const auto& c : cases) {
        place(c.present);
        std::string listed;
        for (const auto& name : c.present)
            listed += name + " ";
        EXPECT_EQ(CtcZhCnModels::modelsExist(setFolder()), c.exists) << listed;
        // Any directory under the root stands for the set's folder.
        EXPECT_EQ(CtcZhCnModels::modelsExist(models.path() / "elsewhere"), c.exists) << listed;
    }
}

TEST_F(MandarinModelSet, TheVocabularyIsAnArrayOrAnObjectOfStringsAndAnythingElseIsRefused)
{
    const std::string refused = "Failed to parse vocab.json - expected array or dictionary format";
    // A row without a vocabulary must be refused. Array entries take their position as id. Object
    // keys must read wholly as a signed 64-bit integer: "+2" becomes 2 and "-1" is kept, while
    // "x", "", " 3", "4.0" and numbers out of range are skipped without an error. A value that is
    // not a string is stricter and refuses the whole file.
    const struct {
        const char* json;
        std::optional<AsrVocabulary> vocabulary;
    } cases[] = {
        {R"(["a", "b", "c"])", AsrVocabulary{{0, "a"}, {1, "b"}, {2, "c"}}},
        {"[]", AsrVocabulary{}},
        {R"({"0": "a", "+2": "b", "-1": "c", "x": "d", "": "e", " 3": "f", "4.0": "g"})",
            AsrVocabulary{{0, "a"}, {2, "b"}, {-1, "c"}}},
        // Two keys for one id: the later in the file wins.
        {R"({"1": "first", "+1": "second", "01": "third"})", AsrVocabulary{{1, "third"}}},
        {R"({"9223372036854775807": "max", "9223372036854775808": "over", "-9223372036854775809": "under"})",
            AsrVocabulary{{INT64_MAX, "max"}}},
        {R"({"1": 5})", std::nullopt},
        {R"(["a", 1])", std::nullopt},
        {"5", std::nullopt},
        {R"("text")", std::nullopt},
        {"null", std::nullopt},
        {R"({"0": "a")", std::nullopt},
        {"", std::nullopt},
    };
    const fs::path file = setFolder() / "vocab.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        platform::writeFileAtomically(file, std::string(c.json));
        forget();
        if (c.vocabulary) {
            EXPECT_EQ(CtcZhCnModels::loadVocabulary(setFolder()), *c.vocabulary);
            EXPECT_EQ(messagesOf("CtcZhCnModels"),
                (std::vector<std::string>{"Loaded CTC zh-CN vocabulary with " + std::to_string(c.vocabulary->size())
                    + " tokens from " + file.string()}));
            continue;
        }
        const auto error = platform::testsupport::thrownError<AsrModelsError>([&] { CtcZhCnModels::loadVocabulary(setFolder()); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), AsrModelsErrorKind::loadingFailed);
        EXPECT_EQ(error->message(), refused);
        // A refusal leaves no log line under any category; the error alone carries the news.
        EXPECT_TRUE(lines().empty());
    }

    // An absent file is a different kind of error from a malformed one: the message is the bare
    // file name and the location holds the full path.
    fs::remove(file);
    const auto missing = platform::testsupport::thrownError<AsrModelsError>([&] { CtcZhCnModels::loadVocabulary(setFolder()); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), AsrModelsErrorKind::modelNotFound);
    EXPECT_EQ(missing->message(), "vocab.json");
    EXPECT_EQ(missing->location(), file);

    // A file that cannot be read fails with the read's own error.
    fs::create_directories(file);
    // A directory now sits at the file's path, so it exists but cannot be read. The AsrModelsError
    // handler stands before the general one so that this type counts as a failure; the read's own
    // error must come through unwrapped.
    try {
        CtcZhCnModels::loadVocabulary(setFolder());
        ADD_FAILURE() << "a folder read as a vocabulary";
    } catch (const AsrModelsError& error) {
        ADD_FAILURE() << error.what();
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Is a directory"), std::string::npos) << error.what();
    }
}

TEST_F(MandarinModelSet, ADirectoryOfAnotherNameStandsForTheSetsFolderAndIsNeverRemoved)
{
    serve();
    CtcZhCnModels::download(setFolder());
    platform::writeFileAtomically(setFolder() / "stale", std::string("old"));
    // This folder shares its parent with the set's folder. It holds a vocabulary of its own and an
    // unrelated file, to show that neither is read nor touched.
    const fs::path mine = models.path() / "my-models";
    platform::writeFileAtomically(mine / "vocab.json", std::string(R"(["mine"])"));
    platform::writeFileAtomically(mine / "notes.txt", std::string("keep me"));

    // True although this folder has no models at all, because the answer comes from the sibling
    // folder that was downloaded above.
    EXPECT_TRUE(CtcZhCnModels::modelsExist(mine));
    EXPECT_EQ(CtcZhCnModels::loadVocabulary(mine), (AsrVocabulary{{0, "<blk>"}, {1, "▁你好"}, {2, "世界"}}));

    const auto before = fileRequests("Decoder.mlmodelc");
    // The last argument forces a fresh download: the decoder is requested once more although
    // present, and the "stale" file disappears with the old set's folder.
    EXPECT_EQ(CtcZhCnModels::download(mine, true, false, true), mine);
    EXPECT_EQ(fileRequests("Decoder.mlmodelc") - before, 1u);
    EXPECT_FALSE(fs::exists(setFolder() / "stale"));
    EXPECT_EQ(platform::readFile(mine / "notes.txt"), "keep me");
    EXPECT_EQ(platform::readFile(mine / "vocab.json"), R"(["mine"])");

    const auto loaded = CtcZhCnModels::load(mine);
    EXPECT_EQ(loaded.decoder().url(), setFolder() / "Decoder.mlmodelc");
    EXPECT_EQ(loaded.vocabulary().at(1), "▁你好");
}

TEST_F(MandarinModelSet, AFirstLoadFailureIsLoggedAndTriedOnceMore)
{
    // A damaged model: the set's folder is purged and fetched again.
    serve();
    CtcZhCnModels::download(setFolder());
    // The file is still there, so the presence check passes and the damage comes to light only
    // when the model is loaded.
    platform::writeFileAtomically(setFolder() / "Decoder.mlmodelc" / "model.pt", std::string("not a module"));
    forget();
    const auto repaired = CtcZhCnModels::load(setFolder());
    EXPECT_EQ(repaired.decoder().url(), setFolder() / "Decoder.mlmodelc");
    // One request from the first download and one from the recovery.
    EXPECT_EQ(fileRequests("Decoder.mlmodelc"), 2u);
    const auto recovery = linesOf("DownloadUtils");
    const auto first = std::find_if(recovery.begin(), recovery.end(),
        [](const LanguageSetLine& l) { return l.message.starts_with("First load failed: "); });
    ASSERT_NE(first, recovery.end());
    EXPECT_EQ(first->level, LogLevel::warning);
    // The two lines after the warning are read below. If the warning is at index 0, the log must
    // hold at least three lines.
    ASSERT_LT(std::next(first, 2) - recovery.begin(), static_cast<std::ptrdiff_t>(recovery.size()));
    EXPECT_EQ(std::next(first)->message, "Deleting cache and re-downloading…");
    EXPECT_EQ(std::next(first)->level, LogLevel::info);
    EXPECT_EQ(std::next(first, 2)->message, "Successfully deleted corrupted cache at " + setFolder().string());
    EXPECT_EQ(logged("First load failed: "), 1u);

    // A repository that lacks a model: one more try, and the second error.
    hub.remove(mandarinTiny::repositoryId(), "Decoder.mlmodelc");
    // The local copy has to go as well, or the load would succeed from disk without asking the hub
    // for the missing decoder.
    fs::remove_all(setFolder());
    forget();
    const auto error = platform::testsupport::thrownError<DownloadUtils::HuggingFaceDownloadError>([&] { CtcZhCnModels::load(setFolder()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), DownloadUtils::HuggingFaceDownloadErrorKind::modelNotFound);
    EXPECT_EQ(std::string(error->what()), "Model file not found: Decoder.mlmodelc");
    // Just one "First load failed" line: the second failure is thrown to the caller instead of
    // starting another round.
    EXPECT_EQ(logged("First load failed: Model file not found: Decoder.mlmodelc"), 1u);
    EXPECT_EQ(logged("Deleting cache and re-downloading…"), 1u);
    EXPECT_EQ(logged("Successfully loaded"), 0u);
}

// A set of one encoder precision with a joint model, to show the loader
// takes everything from the description.
struct JointSetConfig {
    static constexpr int64_t blankId = 1024;
    static constexpr Repo repo = Repo::parakeetCtc06b;
    static constexpr std::string_view displayName = "CTC joint test";
    static constexpr std::string_view modelClassName = "JointSetModels";
    static constexpr std::string_view preprocessorFileName = "MelSpectrogram.mlmodelc";
    static constexpr std::string_view encoderFileName = "AudioEncoder.mlmodelc";
    static constexpr std::string_view decoderFileName = "Decoder.mlmodelc";
    static constexpr std::string_view vocabularyFileName = "tokens.json";
    // Having a value here makes the joint part of the set: it is downloaded, required by the
    // presence check and loaded.
    static constexpr std::optional<std::string_view> jointFileName = "Joint.mlmodelc";
    // With this false, the precision argument has no effect and the log calls the encoder
    // "default".
    static constexpr bool hasEncoderVariants = false;
    // Names a file that the hub does not serve. Downloads and loads that ask for fp32 still
    // succeed, which shows the name is ignored when there are no variants.
    static constexpr std::optional<std::string_view> fp32EncoderFileName = "Unused.mlmodelc";
};
using JointSetModels = ParakeetLanguageModels<JointSetConfig>;

TEST_F(MandarinModelSet, ASetWithAJointAndOneEncoderLoadsAllFourModelsWhateverPrecisionIsAsked)
{
    {
        platform::testsupport::TemporaryFolder served;
        mandarinTiny::writePreprocessor(served.path(), "MelSpectrogram.mlmodelc");
        mandarinTiny::writeEncoder(served.path(), "AudioEncoder.mlmodelc");
        mandarinTiny::writeDecoder(served.path(), "Decoder.mlmodelc");
        // The decoder's writer stands in for a joint, since the test loads this model but never
        // runs it.
        mandarinTiny::writeDecoder(served.path(), "Joint.mlmodelc");
        platform::writeFileAtomically(served.path() / "tokens.json", std::string(R"(["a", "b"])"));
        hub.addFolder(rawValue(Repo::parakeetCtc06b), served.path());
    }
    const fs::path folder = models.path() / "parakeet-ctc-0.6b-coreml";
    std::vector<std::string> compiled;
    // Asks for fp32 and for both encoders, yet the single encoder is reported once, ahead of the
    // joint.
    EXPECT_EQ(JointSetModels::download(folder, false, true, false, compiledInto(compiled)), folder);
    const std::vector<std::string> order{"MelSpectrogram.mlmodelc", "Decoder.mlmodelc", "AudioEncoder.mlmodelc", "Joint.mlmodelc"};
    EXPECT_EQ(compiled, order);
    EXPECT_TRUE(JointSetModels::modelsExist(folder));
    // Removing the joint alone must make the set incomplete. The download that follows puts it
    // back, so that the loads below find all four models.
    fs::remove_all(folder / "Joint.mlmodelc");
    EXPECT_FALSE(JointSetModels::modelsExist(folder));
    JointSetModels::download(folder);

    for (const bool useInt8 : {true, false}) {
        forget();
        const auto loaded = JointSetModels::load(folder, useInt8);
        EXPECT_EQ(loaded.encoder().url(), folder / "AudioEncoder.mlmodelc");
        ASSERT_TRUE(loaded.joint());
        EXPECT_EQ(loaded.joint()->url(), folder / "Joint.mlmodelc");
        EXPECT_EQ(loaded.blankId(), 1024);
        EXPECT_EQ(loaded.vocabulary(), (AsrVocabulary{{0, "a"}, {1, "b"}}));
        EXPECT_EQ(messagesOf("JointSetModels"),
            (std::vector<std::string>{"Loading CTC joint test models from: " + folder.string(),
                "Loaded preprocessor, encoder (default), decoder, and joint",
                "Loaded CTC joint test vocabulary with 2 tokens from " + (folder / "tokens.json").string(),
                "Successfully loaded CTC joint test models with 2 tokens"}));
    }
    // Since the last forget(), nothing was logged under the Mandarin set's category, so the two
    // sets built from one template keep their log lines apart.
    EXPECT_TRUE(messagesOf("CtcZhCnModels").empty());
}

} // namespace
} // namespace zerrant
