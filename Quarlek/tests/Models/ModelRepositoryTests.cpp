/*
 * Checks how model folders, the support table and tokenizers are found locally or downloaded. Each
 * test starts with an empty temporary folder and a loopback hub that it fills itself, so a
 * download goes over HTTP and lands on disk. Steps that must cope without a network run under a
 * request hook that refuses traffic and counts attempts; others look at the requests the hub
 * received. Several tests build on files left by their earlier steps, so the order inside a test
 * matters.
 */
#include "Quarlek/Engine/ModelRepository.h"
#include "Quarlek/Models/ModelFiles.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/Testing/QuarlekLogLines.h"
#include "Quarlek/Tokenizer/TokenizerLoading.h"

#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "Quarlek/Testing/LoopbackModelHub.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Hub/Testing/ScopedTokenSource.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quarlek;
using quarlek::testsupport::kModelRepo;
using quarlek::testsupport::LoopbackModelHub;
namespace fs = std::filesystem;

namespace {

// base is initialised from scratch, so it must stay declared after it. GoogleTest builds a new
// fixture for each test, which gives each one its own download folder.
class ModelRepositoryTest : public testing::Test {
protected:
    ModelRepository::HubAccess access() const { return {.downloadBase = base}; }
    fs::path repoFolder() const { return base / "models" / kModelRepo; }

    LoopbackModelHub hub;
    platform::testsupport::TemporaryFolder scratch;
    fs::path base = scratch.path() / "base";
};

// Shared ownership lets a test hand the object to the hook and still read asked afterwards.
std::shared_ptr<platform::testsupport::RefuseEveryRequest> refusal()
{
    return std::make_shared<platform::testsupport::RefuseEveryRequest>();
}

} // namespace

TEST_F(ModelRepositoryTest, DownloadsTheOneMatchingFolderAndPrefersOpenaiWhenTwoMatch)
{
    hub.addModel("openai_whisper-base");
    hub.addModel("openai_whisper-tiny");
    hub.addModel("distil_whisper-tiny");
    hub.add(kModelRepo, "config.json", "{}");

    std::vector<platform::HubProgress> reports;
    // This local hides the fixture's member of the same name, but access() and repoFolder() still
    // use the member.
    const fs::path base = ModelRepository::download("base", access(), false, kModelRepo,
        [&](const platform::HubProgress& progress) { reports.push_back(progress); });
    EXPECT_EQ(base, repoFolder() / "openai_whisper-base");
    EXPECT_TRUE(ModelUtilities::hasCompleteModels(base));
    EXPECT_FALSE(fs::exists(repoFolder() / "openai_whisper-tiny")) << "only the one folder is fetched";
    EXPECT_FALSE(reports.empty());

    EXPECT_EQ(ModelRepository::download("tiny", access(), false, kModelRepo), repoFolder() / "openai_whisper-tiny");
    EXPECT_FALSE(fs::exists(repoFolder() / "distil_whisper-tiny"));

    // No folder ends in large, so the search fails; the message shows the pattern after it was
    // narrowed to openai names.
    const std::vector<std::pair<std::string, std::string>> failures{
        {"large", "No models found matching \"*openai*large/*\" in model veskarlabs/quarlek-coreml"},
    };
    for (const auto& [name, message] : failures) {
        try {
            ModelRepository::download(name, access(), false, kModelRepo);
            ADD_FAILURE() << name;
        } catch (const WhisperError& error) {
            EXPECT_EQ(error.kind(), WhisperErrorKind::modelsUnavailable);
            EXPECT_EQ(error.message(), message);
        }
    }
}

TEST_F(ModelRepositoryTest, DownloadsCarryTheProgramsHubTokenUnlessGivenOne)
{
    // A token set on the machine running the tests could otherwise take part in the choice, so all
    // three variables are cleared while the test runs.
    platform::testsupport::ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    hub.addModel("openai_whisper-base");
    hub.add("openai/whisper-tiny", "tokenizer.json", testsupport::whisperTestTokenizerJson());
    const platform::testsupport::ScopedTokenSource stored{platform::testsupport::ScopedTokenSource::giving("hf_stored")};
    struct Case {
        std::string name;
        std::function<void()> download;
        std::string authorization;
    };
    // Each case downloads into a place that is still empty, because a complete cached folder would
    // send no request and leave nothing to check. That is why the second case has a download base
    // of its own.
    const std::vector<Case> cases{
        {"model folder", [&] { ModelRepository::download("base", access(), false, kModelRepo); }, "Bearer hf_stored"},
        {"model folder with a token of its own", [&] {
             ModelRepository::download("base", {.downloadBase = scratch.path() / "own", .token = "hf_own"}, false, kModelRepo);
         },
            "Bearer hf_own"},
        {"tokenizer", [&] { ModelUtilities::loadTokenizer(ModelVariant::tiny, scratch.path() / "tokenizers", {}, false); }, "Bearer hf_stored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Remembering the count lets hub.requests return just what this case sent, without earlier
        // requests that may carry another token.
        const size_t before = hub.requestCount();
        c.download();
        const auto requests = hub.requests(before);
        ASSERT_FALSE(requests.empty());
        for (const auto& request : requests)
            EXPECT_EQ(request.headers.value("Authorization"), c.authorization) << request.path;
    }
}

TEST_F(ModelRepositoryTest, CompleteCachedFolderNeedsNoNetworkAndIncompleteOneIsFetched)
{
    hub.addModel("openai_whisper-base");
    // Fills the cache while the hub is reachable; the offline blocks below depend on it.
    const fs::path folder = ModelRepository::download("base", access(), false, kModelRepo);
    {
        auto refuse = refusal();
        // The hook lasts to the end of this block, so the network is back for the steps after it.
        platform::testsupport::ScopedRequestHook offline(refuse);
        EXPECT_EQ(ModelRepository::download("base", access(), false, kModelRepo), folder);
        // No model named: the table cannot be fetched, the built-in default is base, which is here.
        EXPECT_EQ(ModelRepository::setupModels({.downloadBase = base}), folder);
        EXPECT_GT(refuse->asked.load(), 0) << "the table was asked for";
    }
    {
        auto refuse = refusal();
        platform::testsupport::ScopedRequestHook offline(refuse);
        // With the model named, the table is not needed, so a fresh refusal object must still
        // count zero.
        EXPECT_EQ(ModelRepository::setupModels({.model = "base", .downloadBase = base}), folder);
        EXPECT_EQ(refuse->asked.load(), 0);
    }

    // One missing file makes the folder incomplete, so the cached copy no longer suffices and the
    // hub is asked again.
    fs::remove(folder / "TextDecoder.mlmodelc" / "coremldata.bin");
    const size_t before = hub.requestsFor("TextDecoder.mlmodelc/coremldata.bin");
    EXPECT_EQ(ModelRepository::download("base", access(), false, kModelRepo), folder);
    EXPECT_EQ(hub.requestsFor("TextDecoder.mlmodelc/coremldata.bin"), before + 1);
    EXPECT_TRUE(ModelUtilities::hasCompleteModels(folder));
}

TEST_F(ModelRepositoryTest, SetupUsesGivenFolderOrWrapsTheFailure)
{
    auto refuse = refusal();
    platform::testsupport::ScopedRequestHook offline(refuse);
    // A given folder is returned without a check that it exists.
    EXPECT_EQ(ModelRepository::setupModels({.model = "base", .modelFolder = "/no/such/folder"}), fs::path("/no/such/folder"));
    // With downloading off, the folder passed as second argument comes back unchanged.
    EXPECT_EQ(ModelRepository::setupModels({.model = "base", .download = false}, fs::path("/kept")), fs::path("/kept"));
    EXPECT_EQ(refuse->asked.load(), 0);
    try {
        // Nothing is cached under base in this test, so setup has to download and the refusal
        // surfaces as the wrapped error.
        ModelRepository::setupModels({.model = "base", .downloadBase = base});
        ADD_FAILURE();
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), WhisperErrorKind::modelsUnavailable);
        EXPECT_TRUE(error.message().starts_with("Model not found. Please check the model or repo name and try again.\nError: "))
            << error.message();
    }
}

TEST_F(ModelRepositoryTest, SetupFailureQuotesTheCauseInWordsNotItsKind)
{
    hub.addModel("openai_whisper-tiny");
    try {
        // The hub answers here, so the quoted cause is the failed name match and the message can
        // be compared in full.
        ModelRepository::setupModels({.model = "large", .downloadBase = base, .modelRepo = std::string(kModelRepo)});
        ADD_FAILURE();
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.message(), "Model not found. Please check the model or repo name and try again.\nError: No models "
                                   "found matching \"*openai*large/*\" in model veskarlabs/quarlek-coreml");
    }
}

TEST_F(ModelRepositoryTest, SupportTableFromRepositoryElseBuiltIn)
{
    const std::string table = R"({"name":"quarlek-coreml","version":"0.9","device_support":[
        {"chips":"Test","identifiers":[""],"models":{"default":"openai_whisper-tiny",
         "supported":["openai_whisper-tiny","openai_whisper-base","openai_whisper-tiny.en","foo"]}}]})";
    // The hub holds no repository yet, so the listing answers 404 and the built-in table is used.
    EXPECT_EQ(ModelRepository::fetchModelSupportConfig(kModelRepo, access()), Constants::fallbackModelSupportConfig())
        << "no repository";

    hub.add(kModelRepo, "config.json", table);
    // This file matches *config.json too but is not valid JSON, so the test would fail if it were
    // the one parsed. The hub lists in path order, which puts config.json first.
    hub.add(kModelRepo, "sub/config.json", "not json");
    std::vector<std::string> lines;
    {
        testsupport::QuarlekLogLines capture(lines);
        const auto config = ModelRepository::fetchModelSupportConfig(kModelRepo, access(), "*config.json");
        EXPECT_EQ(config, platform::parseJson(table).get<ModelSupportConfig>());
        EXPECT_EQ(config.modelSupport(ModelRepository::deviceName()).defaultModel, "openai_whisper-tiny");
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                  "Multiple config files found (2): [\"config.json\", \"sub/config.json\"]. Using first matching file: config.json"),
        lines.end());

    // The patterns overlap, yet each model appears once, sorted by size, and foo is dropped.
    EXPECT_EQ(ModelRepository::fetchAvailableModels(kModelRepo, {"*", "*tiny*"}, access()),
        (std::vector<std::string>{"openai_whisper-tiny", "openai_whisper-tiny.en", "openai_whisper-base"}));

    // Replaces the valid table, so this covers a file that downloads but does not parse.
    hub.add(kModelRepo, "config.json", "not json");
    EXPECT_EQ(ModelRepository::fetchModelSupportConfig(kModelRepo, access()), Constants::fallbackModelSupportConfig());
    auto refuse = refusal();
    platform::testsupport::ScopedRequestHook offline(refuse);
    EXPECT_EQ(ModelRepository::recommendedRemoteModels(kModelRepo, access()), ModelRepository::recommendedModels());
}

TEST_F(ModelRepositoryTest, TokenizerFromLocalFolderElseDownloaded)
{
    const std::string tokenizerRepo = "openai/whisper-tiny";
    hub.add(tokenizerRepo, "tokenizer.json", testsupport::whisperTestTokenizerJson());
    const fs::path folder = scratch.path() / "tokenizers";
    const fs::path hubFolder = folder / "models" / tokenizerRepo;

    // Nothing local: downloaded under the tokenizer folder's Hub location.
    auto tokenizer = ModelUtilities::loadTokenizer(ModelVariant::tiny, folder, {}, false);
    EXPECT_EQ(tokenizer->tokenizerFolder(), hubFolder);
    EXPECT_EQ(tokenizer->encode(" Hello"), std::vector<int64_t>{testsupport::kHelloToken});
    {
        auto refuse = refusal();
        platform::testsupport::ScopedRequestHook offline(refuse);
        EXPECT_EQ(ModelUtilities::loadTokenizer(ModelVariant::tiny, folder, {}, false)->tokenizerFolder(), hubFolder);
        // The tokenizer folder itself holds one.
        fs::rename(hubFolder / "tokenizer.json", folder / "tokenizer.json");
        EXPECT_EQ(ModelUtilities::loadTokenizer(ModelVariant::tiny, folder, {}, false)->tokenizerFolder(), folder);
        EXPECT_EQ(refuse->asked.load(), 0);
    }

    // A corrupt first candidate goes to the Hub even though a later one is good.
    platform::writeFileAtomically(hubFolder / "tokenizer.json", std::string("{broken"));
    const size_t before = hub.requestsFor("/resolve/main/tokenizer.json");
    EXPECT_EQ(ModelUtilities::loadTokenizer(ModelVariant::tiny, folder, {}, false)->tokenizerFolder(), hubFolder);
    EXPECT_EQ(hub.requestsFor("/resolve/main/tokenizer.json"), before + 1);

    // Further folders are searched after the tokenizer folder.
    const fs::path other = scratch.path() / "other";
    fs::create_directories(other);
    fs::copy_file(folder / "tokenizer.json", other / "tokenizer.json");
    // The first folder does not exist and scratch has no tokenizer.json directly inside it, so the
    // search has to reach the last one.
    EXPECT_EQ(ModelUtilities::localTokenizerFolder(scratch.path() / "none", std::nullopt, {scratch.path(), other}), other);
    EXPECT_EQ(ModelUtilities::localTokenizerFolder(scratch.path() / "none", std::nullopt, {}), std::nullopt);
}
