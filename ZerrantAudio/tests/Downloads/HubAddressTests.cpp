/*
 * Checks that the library's ways of asking the Hub for something all reach the expected address
 * and carry the stored token. One table pairs a call with the request paths it should cause; the
 * loop runs each call against a single loopback server and compares only the requests that call
 * added. The server's log, the scratch folder and the base URL are shared by all cases.
 */
#include "ZerrantAudio/Downloads/AssetDownloader.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Models/ModelRegistry.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Hub/Testing/ScopedTokenSource.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zerrant;
using platform::testsupport::ScopedEnvironment;
namespace fs = std::filesystem;

namespace {

const std::string kRepo = "ZerrantInference/silero-vad-coreml";

// Every kind of Hub address the library asks for, as the Hub reads it (its
// escapes decoded), and that each carries the program's token.
TEST(HubAddresses, EachCallerReachesTheHubAtItsAddressWithTheProgramsToken)
{
    platform::testsupport::LoopbackHub hub;
    hub.add(kRepo, "config.json", "{}");
    // The blanks in folder and file name have to be escaped in the URL; the expected paths hold
    // them decoded.
    hub.add(kRepo, "sub dir/a b.json", "{}");
    hub.add(kRepo, "ANE/af_heart.bin", "voice");
    ModelRegistry::setBaseURL(hub.baseUrl());
    // The loopback server plays the Hub itself, where the token may go.
    ScopedEnvironment endpoint{"HF_ENDPOINT", hub.baseUrl()};
    // With the three variables unset, the stored token is the only one that can appear in a
    // request.
    ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    const platform::testsupport::ScopedTokenSource stored{platform::testsupport::ScopedTokenSource::giving("hf_stored")};
    platform::ScopedLogSink quiet{[](const platform::LogRecord&) {}, platform::LogLevel::fault};
    platform::testsupport::TemporaryFolder scratch;
    const AppLogger logger("HubAddresses");

    struct Case {
        std::string caller;
        std::function<void()> ask;
        std::vector<std::string> paths;
    };
    // In the first case the predicate leaves out all but config.json, so the listing does not go
    // down into the folders and stays at one request. The dataset cases name files the hub was
    // never given: fetchData returns an error status without throwing, and only the address and
    // the token matter here.
    const std::vector<Case> cases{
        {"listing the root", [] { DownloadUtils::listSubdirectoryFiles("", Repo::vad, [](const std::string& p) { return p != "config.json"; }); },
            {"/api/models/" + kRepo + "/tree/main"}},
        {"listing a folder", [] { DownloadUtils::listSubdirectoryFiles("sub dir", Repo::vad, {}); },
            {"/api/models/" + kRepo + "/tree/main/sub dir"}},
        {"a listed file", [&] { DownloadUtils::downloadSubdirectory(Repo::vad, "sub dir", scratch.path() / "listed"); },
            {"/api/models/" + kRepo + "/tree/main/sub dir", "/" + kRepo + "/resolve/main/sub dir/a b.json"}},
        {"one file's data", [] { DownloadUtils::fetchData(ModelRegistry::resolveModelURL(kRepo, "config.json")); },
            {"/" + kRepo + "/resolve/main/config.json"}},
        {"one file with retries", [] { DownloadUtils::fetchWithRetry(ModelRegistry::resolveModelURL(kRepo, "config.json"), "config", 1, 0); },
            {"/" + kRepo + "/resolve/main/config.json"}},
        {"a voice pack", [&] {
             AssetDownloader::fetchData(ModelRegistry::resolveModelURL(kRepo, "ANE/af_heart.bin"), "voice", DownloadUtils::registry(), logger);
         },
            {"/" + kRepo + "/resolve/main/ANE/af_heart.bin"}},
        {"an asset", [&] {
             // Nothing exists yet at the asset's destination, so ensure has to send a request.
             AssetDownloader::ensure({"asset", ModelRegistry::resolveModelURL(kRepo, "config.json"), scratch.path() / "asset.json", true,
                                         AssetDownloader::dataMode(AssetDownloader::atomicDataWriter)},
                 DownloadUtils::registry(), logger);
         },
            {"/" + kRepo + "/resolve/main/config.json"}},
        {"a listing by its address", [] { DownloadUtils::fetchData(ModelRegistry::apiModelsURL(kRepo, "tree/main")); },
            {"/api/models/" + kRepo + "/tree/main"}},
        {"a dataset's file", [] { DownloadUtils::fetchData(ModelRegistry::resolveDatasetURL("o/d", "x.txt")); },
            {"/datasets/o/d/resolve/main/x.txt"}},
        {"a dataset's listing", [] { DownloadUtils::fetchData(ModelRegistry::apiDatasetsURL("o/d", "tree/main")); },
            {"/api/datasets/o/d/tree/main"}},
        {"below a dataset's root", [] { DownloadUtils::fetchData(ModelRegistry::datasetResolveBase("o/d") + "/y.txt"); },
            {"/datasets/o/d/resolve/main/y.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        // The server's log keeps growing across the cases; requests(before) picks out those of
        // this one.
        const size_t before = hub.requestCount();
        c.ask();
        std::vector<std::string> paths;
        for (const auto& request : hub.requests(before)) {
            paths.push_back(request.path);
            EXPECT_EQ(request.headers.value("Authorization"), "Bearer hf_stored") << request.path;
        }
        // Compares order and number too, so a repeated or additional request fails the case just
        // as a wrong address does.
        EXPECT_EQ(paths, c.paths);
    }
    // There is no fixture to do this: the base URL would otherwise outlast the server and reach
    // later tests.
    ModelRegistry::setBaseURL(std::nullopt);
}

} // namespace
