/*
 * Runs AssetDownloader against loopback servers and a temporary folder, checking the stored bytes,
 * log lines, requests and errors. The first test uses one server and covers both storing modes,
 * skipping, replacing and the handling of status codes. The second sends downloads through a hub
 * that redirects to a mirror, while a request hook records each hop and whether it carried the
 * token. Both tests steer their servers through a local variable, status or cut, which has to be
 * set before the call it should affect.
 */
#include "ZerrantAudio/Downloads/AssetDownloader.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/CutShortBody.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

using namespace zerrant;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string, so
// compare with non-empty text where existence matters.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(AssetDownloader, FetchesStoresAndSkips)
{
    platform::LoopbackServer server;
    // The handler holds this by reference and reads it at each request, so an assignment between
    // calls changes the next answer.
    int status = 200;
    server.get("/asset.json", [&](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content("{\"v\": 1}", "application/json");
    });
    platform::testsupport::TemporaryFolder folder;
    std::vector<std::string> lines;
    platform::ScopedLogSink capture([&](const platform::LogRecord& r) { lines.push_back(r.message); }, platform::LogLevel::info);
    const AppLogger logger("Lexicon");
    const platform::HubClient client({.downloadBase = folder.path(), .endpoint = server.baseUrl()});

    for (const auto& mode : {AssetDownloader::dataMode(AssetDownloader::atomicDataWriter),
             AssetDownloader::fileMode(AssetDownloader::replacingFileMover)}) {
        // The mode's index keeps the two runs in separate folders. Neither folder exists yet, so
        // ensure has to create the parents itself.
        const fs::path destination = folder.path() / ("nested/" + std::to_string(mode.index()) + "/asset.json");
        AssetDownloader::Descriptor descriptor{"asset.json", server.url("/asset.json"), destination, true, mode};
        lines.clear();
        EXPECT_EQ(AssetDownloader::ensure(descriptor, client, logger), destination);
        EXPECT_EQ(contents(destination), "{\"v\": 1}");
        EXPECT_EQ(lines, (std::vector<std::string>{"Downloading asset.json\u2026", "Cached asset.json at " + destination.string()}));
        // The asset is the folder's only entry, so no temporary file stays behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator()), 1);

        // Present: nothing is fetched, nothing logged.
        std::ofstream(destination, std::ios::trunc).close();
        const size_t before = server.requestCount();
        lines.clear();
        AssetDownloader::ensure(descriptor, client, logger);
        EXPECT_EQ(server.requestCount(), before);
        EXPECT_TRUE(lines.empty());
        // Not skipping: fetched again and replaced.
        descriptor.skipIfExists = false;
        AssetDownloader::ensure(descriptor, client, logger);
        EXPECT_EQ(contents(destination), "{\"v\": 1}");
    }

    struct Case {
        int status;
        bool accepted;
    };
    // The accepted range is 200 to 299 inclusive, tested at both edges and just outside them.
    for (const auto& [code, accepted] : std::vector<std::pair<int, bool>>{{199, false}, {200, true}, {299, true}, {300, false}, {304, false}})
        EXPECT_EQ(AssetDownloader::isAcceptedStatus(code), accepted) << code;
    // Over the wire (an informational status cannot end an exchange there).
    const Case statuses[] = {{200, true}, {299, true}, {300, false}, {304, false}, {404, false}};
    for (const auto& c : statuses) {
        status = c.status;
        const fs::path destination = folder.path() / ("status-" + std::to_string(c.status) + ".json");
        AssetDownloader::Descriptor descriptor{"us_lexicon_cache.json", server.url("/asset.json"), destination, false,
            AssetDownloader::dataMode(AssetDownloader::atomicDataWriter)};
        try {
            AssetDownloader::ensure(descriptor, client, logger);
            // Reached only when ensure returned, so a status that should be refused fails here,
            // and one that should be accepted fails in the handler below.
            EXPECT_TRUE(c.accepted) << c.status;
        } catch (const AssetDownloader::Error& error) {
            EXPECT_FALSE(c.accepted) << c.status;
            EXPECT_EQ(error.what(), "Unexpected response (status " + std::to_string(c.status) + ") while downloading us_lexicon_cache.json");
            // A refused answer must not leave its body at the destination.
            EXPECT_FALSE(fs::exists(destination));
        }
    }
    // The loop ended on 404, so the server has to be set back before the next fetch.
    status = 200;
    EXPECT_EQ(AssetDownloader::fetchData(server.url("/asset.json"), "asset", client, logger), "{\"v\": 1}");
    try {
        AssetDownloader::fetchData("file:///etc/hostname", "local", client, logger);
        ADD_FAILURE();
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.statusCode(), -1);
    }
}

namespace {

// Each request the hook is shown: its address and whether it carried the token.
struct HopRecorder : platform::RequestHook {
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> hops;
    platform::RequestDecision willSend(const platform::HttpRequest& request) override
    {
        // The lock covers calls from more than one thread; the test reads and clears hops only
        // between downloads.
        std::lock_guard lock(mutex);
        // The flag is false both for a missing header and for one with any other value.
        hops.emplace_back(request.url, request.headers.value("Authorization") == "Bearer hub-token");
        return platform::RequestDecision::allow();
    }
    void didFinish(const platform::HttpRequest&, const platform::RequestOutcome&) override { }
};

} // namespace

TEST(AssetDownloader, ThroughTheHubEveryHopIsSeenTheTokenStaysHomeAndACutDownloadResumes)
{
    // The Hub answers for the file with a redirect to a mirror, which cuts
    // the body short the first time and answers a range afterwards.
    const std::string repo = "ZerrantInference/voices";
    const std::string path = "/" + repo + "/resolve/main/lexicon.bin";
    std::string content(300'000, '\0');
    // The pattern repeats every 23 bytes, so a body joined at the wrong offset shows. Byte 100,000
    // is 't' (100,000 % 23 = 19); a second body appended from its start would put 'a' there.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 23);
    platform::LoopbackServer mirror;
    // Atomic because the mirror's handler reads it while the test sets it.
    std::atomic<bool> cut{true};
    platform::testsupport::serveCutShortBody(mirror, path, content, 100'000, cut);
    // The ranges the mirror was asked for since `from` requests.
    const auto rangesSince = [&](size_t from) {
        std::vector<std::string> ranges;
        const auto requests = mirror.requests();
        // A request without a Range header is listed as an empty string, so a full request and a
        // resumed one can be told apart.
        for (size_t i = from; i < requests.size(); ++i)
            ranges.push_back(requests[i].headers.value("Range").value_or(""));
        return ranges;
    };
    platform::testsupport::LoopbackHub hub;
    hub.redirectFilesTo(mirror.baseUrl());
    // The loopback server plays the Hub itself, where the token may go.
    const platform::testsupport::ScopedEnvironment endpoint{"HF_ENDPOINT", hub.baseUrl()};
    platform::testsupport::TemporaryFolder folder;
    const platform::HubClient client({.downloadBase = folder.path(), .token = "hub-token", .endpoint = hub.baseUrl()});
    const auto hook = std::make_shared<HopRecorder>();
    const platform::testsupport::ScopedRequestHook installed(hook);
    const AppLogger logger("Voices");
    const std::string url = hub.baseUrl() + path;
    // The expected hops, in order: the hub with the token, then the mirror, at the same path,
    // without it.
    const std::vector<std::pair<std::string, bool>> bothHops{{url, true}, {mirror.baseUrl() + path, false}};

    for (const auto& mode : {AssetDownloader::fileMode(AssetDownloader::replacingFileMover),
             AssetDownloader::dataMode(AssetDownloader::atomicDataWriter)}) {
        SCOPED_TRACE(mode.index());
        const fs::path destination = folder.path() / std::to_string(mode.index()) / "lexicon.bin";
        const AssetDownloader::Descriptor descriptor{"lexicon.bin", url, destination, true, mode};
        hook->hops.clear();
        // The mirror's request log grows across both modes, so the count taken here lets
        // rangesSince pick out this round's requests.
        const size_t asked = mirror.requestCount();
        cut = true;
        // A body that ends early surfaces as the platform's HttpError, not as
        // AssetDownloader::Error, and the destination stays absent.
        EXPECT_THROW(AssetDownloader::ensure(descriptor, client, logger), platform::HttpError);
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_EQ(hook->hops, bothHops);

        cut = false;
        hook->hops.clear();
        EXPECT_EQ(AssetDownloader::ensure(descriptor, client, logger), destination);
        // Comparing inside EXPECT_TRUE keeps a failure from printing 300,000 bytes.
        EXPECT_TRUE(platform::readFile(destination) == content);
        // The resumed download starts at the hub again and follows the redirect anew, so the token
        // rule is checked on this attempt too.
        EXPECT_EQ(hook->hops, bothHops);
        // The first request asked for the whole file and received bytes 0 to 99,999; the second
        // asks from 100,000 on. The received part therefore outlives the failed call, in both
        // modes.
        EXPECT_EQ(rangesSince(asked), (std::vector<std::string>{"", "bytes=100000-"}));
        // Nothing is left beside the asset.
        EXPECT_EQ(std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator()), 1);
    }

    // cut is still false from the last round, so the mirror serves the body whole. Fetching into
    // memory takes the same two hops as storing a file.
    hook->hops.clear();
    EXPECT_TRUE(AssetDownloader::fetchData(url, "lexicon.bin", client, logger) == content);
    EXPECT_EQ(hook->hops, bothHops);
}
