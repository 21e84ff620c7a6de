#include "ZerrantAudio/Downloads/AssetDownloader.h"

#include "Platform/Log/Logging.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zerrant;
namespace fs = std::filesystem;

namespace {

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
    int status = 200;
    server.get("/asset.json", [&](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content("{\"v\": 1}", "application/json");
    });
    platform::testsupport::TemporaryFolder folder;
    std::vector<std::string> lines;
    platform::ScopedLogSink capture([&](const platform::LogRecord& r) { lines.push_back(r.message); }, platform::LogLevel::info);
    const AppLogger logger("Lexicon");
    const platform::HttpClient client;

    for (const auto& mode : {AssetDownloader::dataMode(AssetDownloader::atomicDataWriter),
             AssetDownloader::fileMode(AssetDownloader::replacingFileMover)}) {
        const fs::path destination = folder.path() / ("nested/" + std::to_string(mode.index()) + "/asset.json");
        AssetDownloader::Descriptor descriptor{"asset.json", server.url("/asset.json"), destination, true, mode};
        lines.clear();
        EXPECT_EQ(AssetDownloader::ensure(descriptor, client, logger), destination);
        EXPECT_EQ(contents(destination), "{\"v\": 1}");
        EXPECT_EQ(lines, (std::vector<std::string>{"Downloading asset.json\u2026", "Cached asset.json at " + destination.string()}));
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
            EXPECT_TRUE(c.accepted) << c.status;
        } catch (const AssetDownloader::Error& error) {
            EXPECT_FALSE(c.accepted) << c.status;
            EXPECT_EQ(error.what(), "Unexpected response (status " + std::to_string(c.status) + ") while downloading us_lexicon_cache.json");
            EXPECT_FALSE(fs::exists(destination));
        }
    }
    status = 200;
    EXPECT_EQ(AssetDownloader::fetchData(server.url("/asset.json"), "asset", client, logger), "{\"v\": 1}");
    try {
        AssetDownloader::fetchData("file:///etc/hostname", "local", client, logger);
        ADD_FAILURE();
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.statusCode(), -1);
    }
}
