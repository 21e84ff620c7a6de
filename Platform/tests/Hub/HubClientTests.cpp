#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Glob.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/HubError.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class HubClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        setFiles({
            {"config.json", "{\"repoName\":\"x\"}", "b1"},
            {"openai_whisper-base/AudioEncoder.mlmodelc/model.pt", "encoder weights", "b2"},
            {"openai_whisper-base/TextDecoder.mlmodelc/model.pt", "decoder weights", "b3"},
            {"openai_whisper-small.en/AudioEncoder.mlmodelc/model.pt", "small encoder", "b4"},
            {"README.md", "# readme", "b5"},
        });
    }

    // The repository's files (path, content, blob id), in listing order.
    void setFiles(const std::vector<std::array<std::string, 3>>& files)
    {
        hub.remove(repo.id);
        for (const auto& [path, content, id] : files)
            hub.add(repo.id, path, content, id);
    }
    size_t fileRequests() const { return hub.requestsFor("/resolve/"); }

    HubClient client(std::optional<std::string> token = std::nullopt) const
    {
        return HubClient({.downloadBase = root / "base", .token = std::move(token)});
    }

    testsupport::LoopbackHub hub{{.security = LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}}};
    platform::testsupport::TemporaryFolder scratch;
    fs::path root = scratch.path();
    const HubRepo repo{"veskarlabs/quarlek-coreml"};
};

} // namespace

TEST(Glob, FollowsFnmatchWithoutFlags)
{
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"*openai_whisper-base/*", "openai_whisper-base/AudioEncoder.mlmodelc/model.pt", true}, // "*" crosses "/"
        {"*openai_whisper-base/*", "distil_openai_whisper-base/x", true},
        {"*openai_whisper-base/*", "openai_whisper-base.en/x", false},
        {"config.json", "config.json", true},
        {"config.json", "sub/config.json", false},
        {"*.json", "sub/config.json", true},
        {"model-?.bin", "model-1.bin", true},
        {"[ab]*", "c.txt", false},
    };
    for (const auto& [pattern, name, expected] : cases) {
        SCOPED_TRACE(pattern + " ~ " + name);
        EXPECT_EQ(matchesGlob(pattern, name), expected);
    }
    EXPECT_EQ(filterByGlob({"b.json", "a.txt", "c.json"}, "*.json"), (std::vector<std::string>{"b.json", "c.json"}));
}

TEST_F(HubClientTest, ListsFileNamesMatchingAnyPatternInListingOrder)
{
    EXPECT_EQ(client().getFilenames(repo, "main", {"config.json"}), std::vector<std::string>{"config.json"});
    EXPECT_EQ(client().getFilenames(repo, "main", {"*openai_whisper-base/*", "README*"}),
        (std::vector<std::string>{"openai_whisper-base/AudioEncoder.mlmodelc/model.pt", "openai_whisper-base/TextDecoder.mlmodelc/model.pt",
            "README.md"}));
    EXPECT_EQ(client().getFilenames(repo).size(), 5u);
    EXPECT_TRUE(client().getFilenames(repo, "main", {"*.gguf"}).empty());

    const auto request = hub.server.requests().at(0);
    EXPECT_EQ(request.path, "/api/models/veskarlabs/quarlek-coreml/revision/main");
}

TEST_F(HubClientTest, SnapshotPutsMatchingFilesUnderModelsSlashRepositoryWithProgress)
{
    std::vector<HubProgress> reports;
    const fs::path folder = client().snapshot(repo, "main", {"*openai_whisper-base/*"}, [&](const HubProgress& progress) { reports.push_back(progress); });

    EXPECT_EQ(folder, root / "base" / "models" / "veskarlabs" / "quarlek-coreml");
    EXPECT_EQ(readFile(folder / "openai_whisper-base/AudioEncoder.mlmodelc/model.pt"), "encoder weights");
    EXPECT_EQ(readFile(folder / "openai_whisper-base/TextDecoder.mlmodelc/model.pt"), "decoder weights");
    EXPECT_FALSE(fs::exists(folder / "config.json"));
    EXPECT_FALSE(fs::exists(folder / "openai_whisper-small.en"));
    EXPECT_EQ(fileRequests(), 2u);

    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().completedFiles, 0);
    EXPECT_EQ(reports.back().completedFiles, 2);
    EXPECT_EQ(reports.back().totalFiles, 2);
    EXPECT_EQ(reports.back().totalBytes, 30);
    EXPECT_EQ(reports.back().completedBytes, 30);
    EXPECT_DOUBLE_EQ(reports.back().fractionCompleted, 1.0);
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].fractionCompleted, reports[i - 1].fractionCompleted);
    EXPECT_EQ(reports.back().description(), "2 of 2 files, 0.0 MB of 0.0 MB (100%)");
}

TEST_F(HubClientTest, SnapshotKeepsUnchangedFilesAndFetchesChangedOnes)
{
    client().snapshot(repo, "main", {"*openai_whisper-base/*"});
    ASSERT_EQ(fileRequests(), 2u);

    client().snapshot(repo, "main", {"*openai_whisper-base/*"});
    EXPECT_EQ(fileRequests(), 2u);

    hub.add(repo.id, "openai_whisper-base/AudioEncoder.mlmodelc/model.pt", "new encoder weights", "b2-new");
    const fs::path folder = client().snapshot(repo, "main", {"*openai_whisper-base/*"});
    EXPECT_EQ(fileRequests(), 3u);
    EXPECT_EQ(hub.fileRequests(repo.id, "openai_whisper-base/AudioEncoder.mlmodelc/model.pt"), 2u);
    EXPECT_EQ(readFile(folder / "openai_whisper-base/AudioEncoder.mlmodelc/model.pt"), "new encoder weights");

    // A local copy that was damaged is fetched again.
    writeFileAtomically(folder / "openai_whisper-base/TextDecoder.mlmodelc/model.pt", std::string("trunc"));
    client().snapshot(repo, "main", {"*openai_whisper-base/*"});
    EXPECT_EQ(readFile(folder / "openai_whisper-base/TextDecoder.mlmodelc/model.pt"), "decoder weights");
}

TEST_F(HubClientTest, FilesWithTheLongestNamesAreFetchedAndKept)
{
    const std::string longest = "onnx/" + std::string(250, 'w') + ".onnx"; // a 255-byte name
    const std::string longer = std::string(247, 'v') + ".bin";             // 251 bytes
    setFiles({{longest, "long weights", "b1"}, {longer, "longer weights", "b2"}, {"config.json", "{}", "b3"}});
    const fs::path folder = client().snapshot(repo);
    EXPECT_EQ(readFile(folder / longest), "long weights");
    EXPECT_EQ(readFile(folder / longer), "longer weights");
    EXPECT_EQ(fileRequests(), 3u);

    client().snapshot(repo);
    EXPECT_EQ(fileRequests(), 3u) << "files already fetched were fetched again";
}

TEST_F(HubClientTest, TokenGoesToTheHubButNotToARedirectTargetOnAnotherHost)
{
    LoopbackServer cdn({.security = LoopbackServer::Security::tls, .hostNames = {"cdn-lfs.hf.co"}});
    cdn.get("/(.+)", [](const httplib::Request& request, httplib::Response& response) { response.set_content("from cdn " + request.path, "text/plain"); });
    hub.redirectFilesTo("https://cdn-lfs.hf.co");

    const fs::path folder = client("hf_secret").snapshot(repo, "main", {"config.json"});
    EXPECT_EQ(readFile(folder / "config.json"), "from cdn /veskarlabs/quarlek-coreml/resolve/main/config.json");

    const auto hubRequests = hub.server.requests();
    ASSERT_EQ(hubRequests.size(), 2u); // the listing and the file
    for (const auto& request : hubRequests) {
        EXPECT_EQ(request.headers.value("Authorization"), "Bearer hf_secret");
        EXPECT_EQ(request.headers.value("Host"), "huggingface.co");
    }
    ASSERT_EQ(cdn.requestCount(), 1u);
    EXPECT_FALSE(cdn.requests()[0].headers.contains("Authorization"));

    // An empty token is no token.
    client("").getFilenames(repo);
    EXPECT_FALSE(hub.server.requests().back().headers.contains("Authorization"));
}

TEST_F(HubClientTest, HostileListingIsRefusedBeforeAnythingIsWritten)
{
    for (const std::string path : {"../escape.txt", "/etc/cron.d/evil", "models//x", "a\\..\\..\\b", "ok/../../../escape", "./hidden", "x/..", ""}) {
        SCOPED_TRACE(path);
        setFiles({{"config.json", "{}", "b1"}, {path, "payload", "bad"}});
        try {
            client().snapshot(repo, "main", {});
            FAIL() << "the listing was accepted";
        } catch (const HubError& error) {
            EXPECT_EQ(error.kind(), HubError::Kind::unsafeFilePath);
        }
        EXPECT_THROW(client().getFilenames(repo), HubError);
    }
    EXPECT_EQ(fileRequests(), 0u);
    // Nothing but the (empty) base folder's absence: no file landed anywhere.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root), {}), 0);
}

TEST_F(HubClientTest, RepositoryIdentifiersThatCannotNameAFolderAreRefused)
{
    for (const std::string id : {"", "../../etc", "org/../x", "a/b/c", "org/na me", "/abs", "org\\name"}) {
        SCOPED_TRACE(id);
        try {
            client().getFilenames(HubRepo{id});
            FAIL() << "the identifier was accepted";
        } catch (const HubError& error) {
            EXPECT_EQ(error.kind(), HubError::Kind::invalidRepositoryId);
        }
    }
    EXPECT_EQ(hub.server.requestCount(), 0u);
    EXPECT_EQ(client().localRepoLocation(HubRepo{"openai/whisper-tiny"}), root / "base" / "models" / "openai" / "whisper-tiny");
    EXPECT_EQ(client().localRepoLocation(HubRepo{"squad", HubRepoType::dataset}), root / "base" / "datasets" / "squad");
}

TEST_F(HubClientTest, AnswersItCannotUseBecomeHubErrors)
{
    try {
        client().getFilenames(HubRepo{"someone/missing"});
        FAIL();
    } catch (const HubError& error) {
        EXPECT_EQ(error.kind(), HubError::Kind::notFound);
        EXPECT_EQ(error.status(), 404);
    }

    hub.server.get("/api/models/.*", [](const httplib::Request&, httplib::Response& response) { response.status = 401; });
    try {
        client().getFilenames(repo);
        FAIL();
    } catch (const HubError& error) {
        EXPECT_EQ(error.kind(), HubError::Kind::authorizationRequired);
    }

    hub.server.get("/api/models/.*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!DOCTYPE html><html>busy</html>", "text/html");
    });
    try {
        client().getFilenames(repo);
        FAIL();
    } catch (const HubError& error) {
        EXPECT_EQ(error.kind(), HubError::Kind::invalidResponse);
    }
}

TEST_F(HubClientTest, MissingFileFailsTheSnapshotAndLeavesNoPartOfIt)
{
    hub.server.get("/.+/resolve/main/README.md", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("Entry not found", "text/plain");
    });
    try {
        client().snapshot(repo, "main", {"README.md"});
        FAIL();
    } catch (const HubError& error) {
        EXPECT_EQ(error.kind(), HubError::Kind::notFound);
        EXPECT_EQ(std::string(error.what()), "README.md in veskarlabs/quarlek-coreml was not found on the Hub.");
    }
    EXPECT_FALSE(fs::exists(client().localRepoLocation(repo) / "README.md"));
}

TEST_F(HubClientTest, ModelInfoCarriesTheFileListWithSizesAndTheWholeAnswer)
{
    const HubModelInfo info = client().modelInfo(repo);
    EXPECT_EQ(info.id, "veskarlabs/quarlek-coreml");
    EXPECT_EQ(info.sha, "abc123");
    ASSERT_EQ(info.siblings.size(), 5u);
    EXPECT_EQ(info.siblings[0], (HubSibling{"config.json", 16, "b1", std::nullopt}));
    EXPECT_EQ(info.metadata["sha"], "abc123");
}

TEST(HubClient, FileUrlsEscapePathsAndRevisions)
{
    const HubClient client({.downloadBase = "/tmp/unused", .endpoint = "http://mirror.local:8080/"});
    EXPECT_EQ(client.endpoint(), "http://mirror.local:8080");
    EXPECT_EQ(client.fileUrl(HubRepo{"openai/whisper-tiny"}, "sub dir/tokenizer.json"),
        "http://mirror.local:8080/openai/whisper-tiny/resolve/main/sub%20dir/tokenizer.json");
    EXPECT_EQ(client.fileUrl(HubRepo{"org/set", HubRepoType::dataset}, "a.csv", "refs/pr/1"),
        "http://mirror.local:8080/datasets/org/set/resolve/refs%2Fpr%2F1/a.csv");
}

TEST(HubClient, TokenFromTheEnvironmentTakesTheFirstVariableHeldEvenWhenEmpty)
{
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
        ::unsetenv(name);
    EXPECT_EQ(HubClient::tokenFromEnvironment(), std::nullopt);
    ::setenv("HUGGINGFACEHUB_API_TOKEN", "third", 1);
    EXPECT_EQ(HubClient::tokenFromEnvironment(), "third");
    ::setenv("HUGGING_FACE_HUB_TOKEN", "second", 1);
    EXPECT_EQ(HubClient::tokenFromEnvironment(), "second");
    ::setenv("HF_TOKEN", "", 1);
    EXPECT_EQ(HubClient::tokenFromEnvironment(), "");
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
        ::unsetenv(name);
}
