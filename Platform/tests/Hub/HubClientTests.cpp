/*
 * Runs HubClient against loopback servers that answer under the Hub's host names, and checks what
 * it asks for, what it writes and which errors it raises. The fixture fills a LoopbackHub with a
 * small repository and builds clients that download into a scratch folder; the hub's record of
 * requests then shows what was fetched and what was reused. A second LoopbackServer plays the CDN
 * that file requests are redirected to. Where the request itself matters, a RequestHook records
 * it, or refuses it before it leaves. Token and endpoint tests also change environment variables,
 * which the whole process shares.
 */
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Glob.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/HubError.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/CutShortBody.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Gives each test a hub with five files, an empty download folder and a request record that starts
// at nothing.
class HubClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The third value is the blob id. Snapshots go by it to see that a file has changed, so a
        // test that changes contents gives a new id too.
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
        // Dropping the repository first makes the listing hold exactly the given files in the
        // given order, with nothing left from SetUp.
        hub.remove(repo.id);
        for (const auto& [path, content, id] : files)
            hub.add(repo.id, path, content, id);
    }
    // File downloads have "/resolve/" in their path and listings do not, so listing a repository
    // again leaves this count alone.
    size_t fileRequests() const { return hub.requestsFor("/resolve/"); }

    // Builds a new client for each call, so whatever a second snapshot knows of the first must
    // come from the download folder.
    HubClient client(std::optional<std::string> token = std::nullopt) const
    {
        return HubClient({.downloadBase = root / "base", .token = std::move(token)});
    }

    // Answers over TLS as huggingface.co, so clients made without an endpoint reach it at the
    // public address they would normally use.
    testsupport::LoopbackHub hub{{.security = LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}}};
    platform::testsupport::TemporaryFolder scratch;
    // Taken from scratch, which therefore has to be declared first.
    fs::path root = scratch.path();
    const HubRepo repo{"veskarlabs/quarlek-coreml"};
};

} // namespace

TEST(Glob, FollowsFnmatchWithoutFlags)
{
    // In the third row the pattern wants a "/" straight after "base", but the name goes on with
    // ".en", so the small difference between two model names is enough to keep them apart.
    // "config.json" has no wildcard and so must match the whole path, not just its last part.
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
    // The result keeps the order of the input, b before c, and does not sort it.
    EXPECT_EQ(filterByGlob({"b.json", "a.txt", "c.json"}, "*.json"), (std::vector<std::string>{"b.json", "c.json"}));
}

TEST_F(HubClientTest, ListsFileNamesMatchingAnyPatternInListingOrder)
{
    EXPECT_EQ(client().getFilenames(repo, "main", {"config.json"}), std::vector<std::string>{"config.json"});
    // One matching pattern is enough. The result follows the listing and not the order of the
    // patterns.
    EXPECT_EQ(client().getFilenames(repo, "main", {"*openai_whisper-base/*", "README*"}),
        (std::vector<std::string>{"openai_whisper-base/AudioEncoder.mlmodelc/model.pt", "openai_whisper-base/TextDecoder.mlmodelc/model.pt",
            "README.md"}));
    // No patterns means no filter, so all five files come back; a pattern that matches nothing
    // gives an empty list and no error.
    EXPECT_EQ(client().getFilenames(repo).size(), 5u);
    EXPECT_TRUE(client().getFilenames(repo, "main", {"*.gguf"}).empty());

    // The first of the four listings above; "main" appears as the revision in its path.
    const auto request = hub.server.requests().at(0);
    EXPECT_EQ(request.path, "/api/models/veskarlabs/quarlek-coreml/revision/main");
}

TEST_F(HubClientTest, SnapshotPutsMatchingFilesUnderModelsSlashRepositoryWithProgress)
{
    // Collects the reports by value, since the comparisons below need each one as it was when it
    // was made.
    std::vector<HubProgress> reports;
    const fs::path folder = client().snapshot(repo, "main", {"*openai_whisper-base/*"}, [&](const HubProgress& progress) { reports.push_back(progress); });

    EXPECT_EQ(folder, root / "base" / "models" / "veskarlabs" / "quarlek-coreml");
    EXPECT_EQ(readFile(folder / "openai_whisper-base/AudioEncoder.mlmodelc/model.pt"), "encoder weights");
    EXPECT_EQ(readFile(folder / "openai_whisper-base/TextDecoder.mlmodelc/model.pt"), "decoder weights");
    // Files outside the pattern are neither written nor asked for, which the count of two requests
    // confirms.
    EXPECT_FALSE(fs::exists(folder / "config.json"));
    EXPECT_FALSE(fs::exists(folder / "openai_whisper-small.en"));
    EXPECT_EQ(fileRequests(), 2u);

    // Three is the fewest that can show none, one and both of the files done.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().completedFiles, 0);
    EXPECT_EQ(reports.back().completedFiles, 2);
    EXPECT_EQ(reports.back().totalFiles, 2);
    // "encoder weights" and "decoder weights" are 15 bytes each.
    EXPECT_EQ(reports.back().totalBytes, 30);
    EXPECT_EQ(reports.back().completedBytes, 30);
    EXPECT_DOUBLE_EQ(reports.back().fractionCompleted, 1.0);
    // Progress may stand still between two reports but must not go back, or a progress bar would
    // jump.
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].fractionCompleted, reports[i - 1].fractionCompleted);
    // 30 bytes round to 0.0 MB, so the percentage is what tells the reader that the work is done.
    EXPECT_EQ(reports.back().description(), "2 of 2 files, 0.0 MB of 0.0 MB (100%)");
}

TEST_F(HubClientTest, SnapshotKeepsUnchangedFilesAndFetchesChangedOnes)
{
    client().snapshot(repo, "main", {"*openai_whisper-base/*"});
    ASSERT_EQ(fileRequests(), 2u);

    // The listing is asked for again, but both blob ids are as recorded, so the count stays at
    // two.
    client().snapshot(repo, "main", {"*openai_whisper-base/*"});
    EXPECT_EQ(fileRequests(), 2u);

    // New contents under a new id: one more request makes three in all, and the second check shows
    // it was for this file and not its neighbour.
    hub.add(repo.id, "openai_whisper-base/AudioEncoder.mlmodelc/model.pt", "new encoder weights", "b2-new");
    const fs::path folder = client().snapshot(repo, "main", {"*openai_whisper-base/*"});
    EXPECT_EQ(fileRequests(), 3u);
    EXPECT_EQ(hub.fileRequests(repo.id, "openai_whisper-base/AudioEncoder.mlmodelc/model.pt"), 2u);
    EXPECT_EQ(readFile(folder / "openai_whisper-base/AudioEncoder.mlmodelc/model.pt"), "new encoder weights");

    // A local copy that was damaged is fetched again.
    writeFileAtomically(folder / "openai_whisper-base/TextDecoder.mlmodelc/model.pt", std::string("trunc"));
    // The listed id has not changed, so the damage has to be found by looking at the file on disk,
    // which holds 5 bytes where 15 are listed.
    client().snapshot(repo, "main", {"*openai_whisper-base/*"});
    EXPECT_EQ(readFile(folder / "openai_whisper-base/TextDecoder.mlmodelc/model.pt"), "decoder weights");
}

// Files a user placed by hand, with no record of a download: the listed
// file is kept and recorded, never fetched again; another file stays until a
// fresh copy has arrived, then moves aside; a download cut short goes on
// from where it stopped.
TEST_F(HubClientTest, ASnapshotKeepsWhatWasPlacedByHandWhenItIsTheListedFile)
{
    const std::string encoder = "openai_whisper-base/AudioEncoder.mlmodelc/model.pt";
    const std::string decoder = "openai_whisper-base/TextDecoder.mlmodelc/model.pt";
    // Makes the hub list the encoder the way it lists large files. The third row relies on this to
    // tell a placed copy from the listed file when both have 15 bytes.
    hub.listAsLarge(repo.id, encoder);
    // What lies in the folder beforehand, how often each file may be fetched over two snapshots,
    // and what must be kept under another name afterwards.
    struct Row {
        const char* label;
        std::map<std::string, std::string> placed;
        std::map<std::string, size_t> requests; // of each file
        std::map<std::string, std::string> setAside;
    };
    const Row rows[] = {
        {"the whole model, as listed", {{encoder, "encoder weights"}, {decoder, "decoder weights"}}, {{encoder, 0}, {decoder, 0}}, {}},
        {"one file of another size", {{encoder, "encoder weights"}, {decoder, "older decoder"}}, {{encoder, 0}, {decoder, 1}},
            {{decoder, "older decoder"}}},
        {"a large file of the listed size and other bytes", {{encoder, "encoder WEIGHTS"}, {decoder, "decoder weights"}},
            {{encoder, 1}, {decoder, 0}}, {{encoder, "encoder WEIGHTS"}}},
        {"nothing placed", {}, {{encoder, 1}, {decoder, 1}}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Clears files and download records of the row before; with a record left behind, a placed
        // file would no longer be one of unknown origin.
        fs::remove_all(root / "base");
        // Gives the folder without downloading anything, so the files can be put there before the
        // first snapshot.
        const fs::path folder = client().localRepoLocation(repo);
        for (const auto& [path, content] : row.placed) {
            fs::create_directories((folder / path).parent_path());
            writeFileAtomically(folder / path, content);
        }
        // The hub's record runs on through all rows, so this mark lets the row count its own
        // requests.
        const size_t before = hub.requestCount();
        // Matching on "/main/" plus the full path counts downloads of that file and leaves out
        // listings, whose path ends with the revision.
        const auto counted = [&](const std::string& path) {
            const auto all = hub.requests(before);
            return size_t(std::count_if(all.begin(), all.end(), [&](const RecordedRequest& r) { return r.path.ends_with("/main/" + path); }));
        };
        // The second snapshot must cost nothing. An expected count of 0 shows the placed file was
        // accepted both times, and a count of 1 that the fetched copy was recorded by the first
        // run.
        client().snapshot(repo, "main", {"*openai_whisper-base/*"});
        client().snapshot(repo, "main", {"*openai_whisper-base/*"});
        for (const auto& [path, count] : row.requests)
            EXPECT_EQ(counted(path), count) << path << " fetched, over two snapshots";
        EXPECT_EQ(readFile(folder / encoder), "encoder weights");
        EXPECT_EQ(readFile(folder / decoder), "decoder weights");
        // Whatever was placed, both files now hold the listed contents; a copy that differed
        // survives beside the new one with ".replaced" added to its name.
        for (const auto& path : {encoder, decoder}) {
            const fs::path aside = fs::path(folder / path).concat(".replaced");
            // A missing file is compared as "(none)", so the failure shows what was expected and
            // does not end in an exception from readFile.
            if (const auto kept = row.setAside.find(path); kept != row.setAside.end())
                EXPECT_EQ(fs::exists(aside) ? readFile(aside) : "(none)", kept->second) << path;
            else
                EXPECT_FALSE(fs::exists(aside)) << path;
            // The partly downloaded file must not outlast the download.
            EXPECT_FALSE(fs::exists(fs::path(folder / path).concat(".download"))) << path;
        }
    }

    // A download cut short goes on from where it stopped.
    LoopbackServer cdn({.security = LoopbackServer::Security::tls, .hostNames = {"cdn-lfs.hf.co"}});
    // The letters repeat every 19 bytes, so data put in the wrong place shows. Byte 100,000 should
    // be 'd', as 100,000 % 19 is 3; a body started again from the beginning and added there would
    // put 'a'.
    std::string content(300'000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 19);
    setFiles({{"weights.bin", content, "b9"}});
    // Atomic because the server's handler reads it while the test changes it.
    std::atomic<bool> cut{true};
    // While cut is set, the body ends after 100,000 of its 300,000 bytes.
    testsupport::serveCutShortBody(cdn, "/" + repo.id + "/resolve/main/weights.bin", content, 100'000, cut);
    hub.redirectFilesTo("https://cdn-lfs.hf.co");
    fs::remove_all(root / "base");
    // The transfer fails as a network error and not as a HubError, since the hub's answer itself
    // was in order.
    EXPECT_THROW(client().snapshot(repo), HttpError);
    cut = false;
    EXPECT_TRUE(readFile(client().snapshot(repo) / "weights.bin") == content);
    // One request that was cut and one that finished it; a silent retry within either snapshot
    // would raise the count.
    ASSERT_EQ(cdn.requestCount(), 2u);
    // Asks from byte 100,000 on, the first one not yet received, counting from 0.
    EXPECT_EQ(cdn.requests()[1].headers.value("Range"), "bytes=100000-");
}

TEST_F(HubClientTest, FilesWithTheLongestNamesAreFetchedAndKept)
{
    // Adding ".download", 9 bytes, would give 264 and 260 bytes, both over the 255 a name may
    // have. Partial files and records for such names cannot simply be named by adding to them.
    const std::string longest = "onnx/" + std::string(250, 'w') + ".onnx"; // a 255-byte name
    const std::string longer = std::string(247, 'v') + ".bin";             // 251 bytes
    setFiles({{longest, "long weights", "b1"}, {longer, "longer weights", "b2"}, {"config.json", "{}", "b3"}});
    const fs::path folder = client().snapshot(repo);
    EXPECT_EQ(readFile(folder / longest), "long weights");
    EXPECT_EQ(readFile(folder / longer), "longer weights");
    EXPECT_EQ(fileRequests(), 3u);

    // Shows that the records of these files were kept as well; had they been lost, the files might
    // be there and still be fetched again.
    client().snapshot(repo);
    EXPECT_EQ(fileRequests(), 3u) << "files already fetched were fetched again";
}

TEST_F(HubClientTest, TokenGoesToTheHubButNotToARedirectTargetOnAnotherHost)
{
    LoopbackServer cdn({.security = LoopbackServer::Security::tls, .hostNames = {"cdn-lfs.hf.co"}});
    // Echoes the path, so the contents of the downloaded file prove which server sent it and what
    // it was asked for.
    cdn.get("/(.+)", [](const httplib::Request& request, httplib::Response& response) { response.set_content("from cdn " + request.path, "text/plain"); });
    hub.redirectFilesTo("https://cdn-lfs.hf.co");

    const fs::path folder = client("hf_secret").snapshot(repo, "main", {"config.json"});
    EXPECT_EQ(readFile(folder / "config.json"), "from cdn /veskarlabs/quarlek-coreml/resolve/main/config.json");

    // Both requests to the hub carry the token, also the one answered with a redirect.
    const auto hubRequests = hub.server.requests();
    ASSERT_EQ(hubRequests.size(), 2u); // the listing and the file
    for (const auto& request : hubRequests) {
        EXPECT_EQ(request.headers.value("Authorization"), "Bearer hf_secret");
        // The Host header names the public hub although a loopback server is answering.
        EXPECT_EQ(request.headers.value("Host"), "huggingface.co");
    }
    ASSERT_EQ(cdn.requestCount(), 1u);
    // The redirect target is another host, and the token must not follow the request there.
    EXPECT_FALSE(cdn.requests()[0].headers.contains("Authorization"));

    // An empty token is no token.
    client("").getFilenames(repo);
    EXPECT_FALSE(hub.server.requests().back().headers.contains("Authorization"));
}

TEST_F(HubClientTest, AResumableDownloadRedirectedElsewhereContinuesWhereItWasCut)
{
    // What was kept belongs to the file asked for: the hop to the Hub before
    // the one that sends the body must not empty it.
    LoopbackServer cdn({.security = LoopbackServer::Security::tls, .hostNames = {"cdn-lfs.hf.co"}});
    // The same 19-letter pattern as above, in which bytes joined at the wrong offset would not
    // match.
    std::string content(300'000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 19);
    std::atomic<bool> cut{true};
    testsupport::serveCutShortBody(cdn, "/" + repo.id + "/resolve/main/weights.bin", content, 100'000, cut);
    hub.redirectFilesTo("https://cdn-lfs.hf.co");
    // Lies outside the download base: download takes any destination and does not use the snapshot
    // folders.
    const fs::path destination = root / "weights.bin";
    DownloadOptions options;
    options.resumable = true;
    const auto url = client().fileUrl(repo, "weights.bin");

    EXPECT_THROW(client().download(url, destination, options), HttpError);
    // What was received so far is kept elsewhere, so a file at the destination can be taken as
    // complete.
    EXPECT_FALSE(fs::exists(destination));
    cut = false;
    // The status is the one of the last hop: 206 means the CDN sent only the rest, where 200 would
    // mean the whole body again.
    EXPECT_EQ(client().download(url, destination, options).status, 206);
    // Compared inside EXPECT_TRUE, so that a failure does not print 300,000 characters.
    EXPECT_TRUE(readFile(destination) == content);
    ASSERT_EQ(cdn.requestCount(), 2u);
    EXPECT_EQ(cdn.requests()[1].headers.value("Range"), "bytes=100000-");
}

TEST_F(HubClientTest, HostileListingIsRefusedBeforeAnythingIsWritten)
{
    // Ways a listed path could leave the folder or name no file in it: parent steps at the start,
    // in the middle and at the end, an absolute path, an empty part, backslashes, a "." part and
    // no name at all.
    for (const std::string path : {"../escape.txt", "/etc/cron.d/evil", "models//x", "a\\..\\..\\b", "ok/../../../escape", "./hidden", "x/..", ""}) {
        SCOPED_TRACE(path);
        // The good file is listed first, so a client that checked paths one by one while
        // downloading would already have fetched it.
        setFiles({{"config.json", "{}", "b1"}, {path, "payload", "bad"}});
        try {
            client().snapshot(repo, "main", {});
            FAIL() << "the listing was accepted";
        } catch (const HubError& error) {
            EXPECT_EQ(error.kind(), HubError::Kind::unsafeFilePath);
        }
        // Listing names refuses the path too, so callers who build their own paths from the names
        // do not receive it.
        EXPECT_THROW(client().getFilenames(repo), HubError);
    }
    // Counted over all paths of the loop: not even the harmless config.json was asked for.
    EXPECT_EQ(fileRequests(), 0u);
    // Nothing but the (empty) base folder's absence: no file landed anywhere.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root), {}), 0);
}

TEST_F(HubClientTest, RepositoryIdentifiersThatCannotNameAFolderAreRefused)
{
    // At most one "/" is allowed, with a proper name on each side of it. A parent step, a third
    // part, a space, a leading "/" or a backslash is refused.
    for (const std::string id : {"", "../../etc", "org/../x", "a/b/c", "org/na me", "/abs", "org\\name"}) {
        SCOPED_TRACE(id);
        try {
            client().getFilenames(HubRepo{id});
            FAIL() << "the identifier was accepted";
        } catch (const HubError& error) {
            EXPECT_EQ(error.kind(), HubError::Kind::invalidRepositoryId);
        }
    }
    // The identifier is checked before a request is made from it, so the hub heard nothing.
    EXPECT_EQ(hub.server.requestCount(), 0u);
    EXPECT_EQ(client().localRepoLocation(HubRepo{"openai/whisper-tiny"}), root / "base" / "models" / "openai" / "whisper-tiny");
    // Datasets get a folder of their own beside "models", so a model and a dataset of the same
    // name do not collide. A name without an owner is accepted.
    EXPECT_EQ(client().localRepoLocation(HubRepo{"squad", HubRepoType::dataset}), root / "base" / "datasets" / "squad");
}

TEST_F(HubClientTest, AnswersItCannotUseBecomeHubErrors)
{
    try {
        // The hub holds no such repository, so this 404 is its own answer and not one staged here.
        client().getFilenames(HubRepo{"someone/missing"});
        FAIL();
    } catch (const HubError& error) {
        EXPECT_EQ(error.kind(), HubError::Kind::notFound);
        EXPECT_EQ(error.status(), 404);
    }

    // Takes over the listing address from the hub's own handler; the one registered further down
    // takes over from this in turn.
    hub.server.get("/api/models/.*", [](const httplib::Request&, httplib::Response& response) { response.status = 401; });
    try {
        client().getFilenames(repo);
        FAIL();
    } catch (const HubError& error) {
        EXPECT_EQ(error.kind(), HubError::Kind::authorizationRequired);
    }

    // A page of HTML with status 200, as a busy server or a proxy may send: the status is fine, so
    // the body has to be what gives it away.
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
    // The listing still names README.md and only the file itself is missing, so the failure comes
    // in the download step.
    hub.server.get("/.+/resolve/main/README.md", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("Entry not found", "text/plain");
    });
    try {
        client().snapshot(repo, "main", {"README.md"});
        FAIL();
    } catch (const HubError& error) {
        EXPECT_EQ(error.kind(), HubError::Kind::notFound);
        // The message names the file and the repository, since a snapshot of many files would
        // otherwise not tell which one failed.
        EXPECT_EQ(std::string(error.what()), "README.md in veskarlabs/quarlek-coreml was not found on the Hub.");
    }
    // The text of the 404 answer must not end up on disk under the file's name.
    EXPECT_FALSE(fs::exists(client().localRepoLocation(repo) / "README.md"));
}

TEST_F(HubClientTest, ModelInfoCarriesTheFileListWithSizesAndTheWholeAnswer)
{
    const HubModelInfo info = client().modelInfo(repo);
    EXPECT_EQ(info.id, "veskarlabs/quarlek-coreml");
    EXPECT_EQ(info.sha, "abc123");
    ASSERT_EQ(info.siblings.size(), 5u);
    // The contents of config.json are 16 characters long. The last field stays empty because this
    // file was not listed as a large one.
    EXPECT_EQ(info.siblings[0], (HubSibling{"config.json", 16, "b1", std::nullopt}));
    // The parsed answer is kept whole, so fields without a member of their own can still be read
    // from it.
    EXPECT_EQ(info.metadata["sha"], "abc123");
}

TEST(HubClient, FileUrlsEscapePathsAndRevisions)
{
    const HubClient client({.downloadBase = "/tmp/unused", .endpoint = "http://mirror.local:8080/"});
    // The slash at the end of the endpoint is dropped, otherwise the addresses below would hold
    // two in a row.
    EXPECT_EQ(client.endpoint(), "http://mirror.local:8080");
    // A "/" in a file path separates folders and stays, while the space becomes %20.
    EXPECT_EQ(client.fileUrl(HubRepo{"openai/whisper-tiny"}, "sub dir/tokenizer.json"),
        "http://mirror.local:8080/openai/whisper-tiny/resolve/main/sub%20dir/tokenizer.json");
    // In a revision the "/" is escaped as %2F, because the server would otherwise take "refs" for
    // the revision and "pr/1" for the start of the path.
    EXPECT_EQ(client.fileUrl(HubRepo{"org/set", HubRepoType::dataset}, "a.csv", "refs/pr/1"),
        "http://mirror.local:8080/datasets/org/set/resolve/refs%2Fpr%2F1/a.csv");
    // Models have no prefix in their page address; datasets and spaces do.
    const std::pair<HubRepo, std::string> pages[] = {{HubRepo{"o/m"}, "http://h/o/m"}, {HubRepo{"o/d", HubRepoType::dataset}, "http://h/datasets/o/d"},
        {HubRepo{"o/s", HubRepoType::space}, "http://h/spaces/o/s"}};
    for (const auto& [repo, page] : pages) {
        EXPECT_EQ(repo.pageUrl("http://h"), page);
        EXPECT_EQ(repo.contentRoot("http://h"), page + "/resolve/main");
    }
}

TEST(HubClient, ListingsAndFilesAreAskedForAtTheirAddresses)
{
    testsupport::LoopbackHub hub;
    // The spaces in the path show whether names are escaped on the way out and read back as the
    // same file.
    hub.add("o/r", "sub dir/a b.txt", "x");
    testsupport::TemporaryFolder scratch;
    const HubClient client({.downloadBase = scratch.path(), .endpoint = hub.baseUrl() + "/"});
    const HubRepo model{"o/r"};
    const HubRepo dataset{"o/d", HubRepoType::dataset};
    const HubRepo space{"o/s", HubRepoType::space};
    // One call and the paths it should cause the hub to see, in order.
    struct Case {
        std::string name;
        std::function<void()> ask;
        std::vector<std::string> paths;
    };
    // Recorded paths have their escapes undone, so "sub dir" shows with its space. The snapshot
    // row has two paths, the listing and then the one file in it.
    const std::vector<Case> cases{
        {"model info", [&] { client.modelInfo(model); }, {"/api/models/o/r/revision/main"}},
        {"model info at a revision", [&] { client.modelInfo(model, "refs/pr/1"); }, {"/api/models/o/r/revision/refs/pr/1"}},
        {"dataset info", [&] { client.modelInfo(dataset); }, {"/api/datasets/o/d/revision/main"}},
        {"space info", [&] { client.modelInfo(space); }, {"/api/spaces/o/s/revision/main"}},
        {"root tree", [&] { client.listTree(model); }, {"/api/models/o/r/tree/main"}},
        {"folder tree", [&] { client.listTree(model, "sub dir", "v1.0"); }, {"/api/models/o/r/tree/v1.0/sub dir"}},
        {"dataset tree", [&] { client.listTree(dataset, "a"); }, {"/api/datasets/o/d/tree/main/a"}},
        {"snapshot", [&] { client.snapshot(model); }, {"/api/models/o/r/revision/main", "/o/r/resolve/main/sub dir/a b.txt"}},
        {"fetch", [&] { client.fetch(client.fileUrl(space, "x.txt")); }, {"/spaces/o/s/resolve/main/x.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks where this case starts in the hub's record, so an extra request counts against the
        // call that made it.
        const size_t before = hub.requestCount();
        try {
            c.ask();
        } catch (const HubError&) {
            // The loopback hub serves model repositories only.
        }
        std::vector<std::string> paths;
        for (const auto& request : hub.requests(before))
            paths.push_back(request.path);
        // Holds also for the calls that failed: the address was asked for before the hub turned it
        // down.
        EXPECT_EQ(paths, c.paths);
    }
    // The very first request asks for blob details, from which a listing gets the ids and sizes
    // that snapshots compare.
    EXPECT_EQ(hub.requests().at(0).query, (std::multimap<std::string, std::string>{{"blobs", "true"}}));
}

TEST(HubClient, TokenFromTheEnvironmentTakesTheFirstVariableHeldEvenWhenEmpty)
{
    // Starts from a known state, since the machine running the tests may have a token set.
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
        ::unsetenv(name);
    EXPECT_EQ(HubClient::tokenFromEnvironment(), std::nullopt);
    ::setenv("HUGGINGFACEHUB_API_TOKEN", "third", 1);
    // The variables are set from the last in rank to the first, so each new one has to win over
    // those already there.
    EXPECT_EQ(HubClient::tokenFromEnvironment(), "third");
    ::setenv("HUGGING_FACE_HUB_TOKEN", "second", 1);
    EXPECT_EQ(HubClient::tokenFromEnvironment(), "second");
    ::setenv("HF_TOKEN", "", 1);
    // An empty HF_TOKEN is still held and hides "second"; treating it as no token is left to
    // accessToken.
    EXPECT_EQ(HubClient::tokenFromEnvironment(), "");
    // The variables belong to the process, and tests that run later must not find them.
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
        ::unsetenv(name);
}

TEST(HubClient, AccessTokenIsANonEmptyVariableElseTheProgramsSource)
{
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
        ::unsetenv(name);
    // With no variable and no source there is no token, and the place is described in general
    // words.
    EXPECT_EQ(HubClient::accessToken(), std::nullopt);
    EXPECT_EQ(HubClient::tokenPlace(), "the secret store");

    int asked = 0;
    // The source below reads this by reference, so the cases can change what is stored without
    // setting a new source.
    std::optional<std::string> stored = "hf_stored";
    // The source is kept for the whole process and this one refers to local variables, so it has
    // to be taken out before the test ends.
    HubClient::setTokenSource([&] {
        ++asked;
        return stored;
    }, "the secret store under service s, account a");
    EXPECT_EQ(HubClient::tokenPlace(), "the secret store under service s, account a");
    // A null variable means HF_TOKEN is unset, which differs from an empty one; asked is how often
    // the source should be called.
    struct Case {
        const char* variable;
        std::optional<std::string> stored;
        std::optional<std::string> token;
        int asked;
    };
    const Case cases[] = {
        {nullptr, "hf_stored", "hf_stored", 1},
        {nullptr, "", std::nullopt, 1},
        {nullptr, std::nullopt, std::nullopt, 1},
        // An empty variable gives way to the source; a set one is not asked past.
        {"", "hf_stored", "hf_stored", 1},
        {"hf_variable", "hf_stored", "hf_variable", 0},
    };
    for (const auto& c : cases) {
        if (c.variable)
            ::setenv("HF_TOKEN", c.variable, 1);
        else
            ::unsetenv("HF_TOKEN");
        stored = c.stored;
        // Counts afresh for each case. The last row expects 0, since asking a secret store
        // needlessly might prompt the user.
        asked = 0;
        EXPECT_EQ(HubClient::accessToken(), c.token) << (c.variable ? c.variable : "(unset)");
        EXPECT_EQ(asked, c.asked) << (c.variable ? c.variable : "(unset)");
    }
    ::unsetenv("HF_TOKEN");
    // An empty source removes the one above, and the description of the place goes back with it.
    HubClient::setTokenSource({});
    EXPECT_EQ(HubClient::accessToken(), std::nullopt);
    EXPECT_EQ(HubClient::tokenPlace(), "the secret store");
}

TEST_F(HubClientTest, TreeListingGivesOneFolderAtATimeInTheHubsOrder)
{
    using Type = HubTreeEntry::Type;
    // Five files give four entries at the top: the two files under openai_whisper-base become one
    // directory. Directories have no size, and "# readme" is 8 bytes long.
    EXPECT_EQ(client("hf_secret").listTree(repo),
        (std::vector<HubTreeEntry>{{"config.json", Type::file, 16}, {"openai_whisper-base", Type::directory, std::nullopt},
            {"openai_whisper-small.en", Type::directory, std::nullopt}, {"README.md", Type::file, 8}}));
    EXPECT_EQ(client().listTree(repo, "openai_whisper-base"),
        (std::vector<HubTreeEntry>{{"openai_whisper-base/AudioEncoder.mlmodelc", Type::directory, std::nullopt},
            {"openai_whisper-base/TextDecoder.mlmodelc", Type::directory, std::nullopt}}));
    // One request for each listing: a folder's contents are fetched when asked for and not in
    // advance.
    const auto requests = hub.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/models/veskarlabs/quarlek-coreml/tree/main");
    EXPECT_EQ(requests[0].headers.value("Authorization"), "Bearer hf_secret");
    EXPECT_EQ(requests[1].path, "/api/models/veskarlabs/quarlek-coreml/tree/main/openai_whisper-base");

    // Entries it cannot place are passed over; a size that is no integer is none.
    hub.setListing(repo.id, "odd", R"([{"type": "file"}, {"path": "odd/link", "type": "submodule"},
        {"path": "odd/a.bin", "type": "file", "size": "3"}, {"path": "odd/b.bin", "type": "file", "size": 3}])");
    // Two of the four entries remain: one had no path and one was a submodule. The size given as
    // the text "3" is dropped while its file is kept.
    EXPECT_EQ(client().listTree(repo, "odd"),
        (std::vector<HubTreeEntry>{{"odd/a.bin", Type::file, std::nullopt}, {"odd/b.bin", Type::file, 3}}));
}

TEST_F(HubClientTest, TreeListingsItCannotUseBecomeHubErrorsThatKeepWhatTheHubSaid)
{
    // What the hub answers, and the kind of error with the detail it should leave. For a refused
    // path the detail is that path, in the other rows it is the body.
    struct Case {
        std::string body;
        int status;
        HubError::Kind kind;
        std::string detail;
    };
    const Case cases[] = {
        {"{}", 200, HubError::Kind::invalidResponse, "{}"},
        {"[1]", 200, HubError::Kind::invalidResponse, "[1]"},
        {"<!DOCTYPE html><html>busy</html>", 200, HubError::Kind::invalidResponse, "<!DOCTYPE html><html>busy</html>"},
        {R"([{"type": "file", "path": "../escape.json"}])", 200, HubError::Kind::unsafeFilePath, "../escape.json"},
        {"slow down", 429, HubError::Kind::rateLimited, "slow down"},
        {"busy", 503, HubError::Kind::unexpectedStatus, "busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Replaces the handler of the case before. It refers to c, which is valid because the
        // request ends within this turn of the loop.
        hub.server.get("/api/models/.*", [&](const httplib::Request&, httplib::Response& response) {
            response.status = c.status;
            response.set_content(c.body, "application/json");
        });
        try {
            client().listTree(repo);
            // Records the failure and goes on, so one case that is accepted does not hide the
            // results of the others.
            ADD_FAILURE() << "accepted";
        } catch (const HubError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            // The four answers with status 200 are faulty in their body, so the error reports 0
            // for them.
            EXPECT_EQ(error.status(), c.status == 200 ? 0 : c.status) << "a status only when it is the fault";
            EXPECT_EQ(error.detail(), c.detail);
        }
    }
}

TEST_F(HubClientTest, EveryHopOfARedirectPassesTheRequestHookAndOnlyTheHubGetsTheToken)
{
    // Notes each address about to be requested and lets it through. The lock is there because a
    // hook may be called from more than one thread.
    struct Recorder : RequestHook {
        std::mutex mutex;
        std::vector<std::string> sent;
        RequestDecision willSend(const HttpRequest& request) override
        {
            std::lock_guard lock(mutex);
            sent.push_back(request.url);
            return RequestDecision::allow();
        }
        void didFinish(const HttpRequest&, const RequestOutcome&) override { }
    };
    LoopbackServer cdn({.security = LoopbackServer::Security::tls, .hostNames = {"cdn-lfs.hf.co"}});
    cdn.get("/(.+)", [](const httplib::Request& request, httplib::Response& response) { response.set_content("from cdn " + request.path, "text/plain"); });
    // A hop within the Hub, relative, then one to the CDN.
    hub.server.get("/moved/(.+)", [](const httplib::Request& request, httplib::Response& response) {
        // The second hop: an absolute address on another host, where the token has to be left
        // behind.
        response.status = 302;
        response.set_header("Location", "https://cdn-lfs.hf.co/" + std::string(request.matches[1]));
    });
    hub.server.get("/start/(.+)", [](const httplib::Request& request, httplib::Response& response) {
        // The first hop: a relative address, which the client must resolve against the hub before
        // asking the hook again.
        response.status = 301;
        response.set_header("Location", "/moved/" + std::string(request.matches[1]));
    });
    auto recorder = std::make_shared<Recorder>();
    HttpResponse fetched;
    HttpResponse downloaded;
    {
        // The hook is in force for these two calls alone, one that keeps the body in memory and
        // one that writes it to a file.
        testsupport::ScopedRequestHook scope(recorder);
        fetched = client("hf_secret").fetch("https://huggingface.co/start/a.txt");
        downloaded = client("hf_secret").download("https://huggingface.co/start/b.txt", root / "b.txt");
    }

    EXPECT_EQ(fetched.body, "from cdn /a.txt");
    EXPECT_EQ(downloaded.status, 200);
    EXPECT_EQ(readFile(root / "b.txt"), "from cdn /b.txt");
    // Three addresses for each call. The middle one was resolved from a relative redirect and so
    // spells out port 443; it must still count as the hub, which the token check below confirms.
    EXPECT_EQ(recorder->sent, (std::vector<std::string>{"https://huggingface.co/start/a.txt", "https://huggingface.co:443/moved/a.txt",
                                  "https://cdn-lfs.hf.co/a.txt", "https://huggingface.co/start/b.txt", "https://huggingface.co:443/moved/b.txt",
                                  "https://cdn-lfs.hf.co/b.txt"}));
    for (const auto& request : hub.server.requests())
        EXPECT_EQ(request.headers.value("Authorization"), "Bearer hf_secret") << request.path;
    ASSERT_EQ(cdn.requestCount(), 2u);
    // Both requests that reached the CDN arrived without the token.
    for (const auto& request : cdn.requests())
        EXPECT_FALSE(request.headers.contains("Authorization")) << request.path;
}

// The token goes to the Hub (HF_ENDPOINT's, else the public one) alone:
// not to another registry a client is pointed at, nor to another port or a
// host it is redirected to, and never in plain text off this machine. A
// client given no token takes the program's own, unless it asks for none.
TEST(HubClient, TheTokenGoesOnlyToTheHubsOwnHostAndPortOverHttpsOrLoopback)
{
    // The hub the program is set to, the endpoint the client is given, the address it then
    // fetches, and whether the token may go along. With hub empty, the public one applies.
    struct Case {
        std::optional<std::string> hub; // HF_ENDPOINT
        std::string endpoint;
        std::string url;
        bool carries;
    };
    const Case cases[] = {
        {std::nullopt, "https://huggingface.co", "https://huggingface.co/a", true},
        {std::nullopt, "https://huggingface.co", "https://huggingface.co:8443/a", false},
        {std::nullopt, "https://huggingface.co", "https://cdn-lfs.hf.co/a", false},
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000", "http://127.0.0.1:9000/a", true},
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000", "http://127.0.0.1:9001/a", false},
        {"http://mirror.local:8080", "http://mirror.local:8080", "http://mirror.local:8080/a", false}, // plain text off this machine
        {"https://mirror.local", "https://mirror.local", "https://mirror.local/a", true},
        // Registries that are not the Hub, on this machine or off it.
        {"http://127.0.0.1:9000", "http://127.0.0.1:9100", "http://127.0.0.1:9100/a", false},
        {std::nullopt, "https://registry.example.com", "https://registry.example.com/a", false},
        {std::nullopt, "http://127.0.0.1:9100", "http://127.0.0.1:9100/a", false},
    };
    // Keeps the Authorization header and refuses the request, so the public addresses in the table
    // are never contacted.
    struct Capture : RequestHook {
        std::optional<std::string> authorization;
        RequestDecision willSend(const HttpRequest& request) override
        {
            authorization = request.headers.value("Authorization");
            return RequestDecision::refuse("captured");
        }
        void didFinish(const HttpRequest&, const RequestOutcome&) override { }
    };
    auto capture = std::make_shared<Capture>();
    testsupport::ScopedRequestHook scope(capture);
    // The program's own token, which clients given none should fall back to.
    const testsupport::ScopedEnvironment variable("HF_TOKEN", "hf_program");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hub.value_or("(public Hub)") + " | " + c.endpoint + " → " + c.url);
        const testsupport::ScopedEnvironment hub("HF_ENDPOINT", c.hub);
        // Runs twice for each case, with a token given and with none. The rule on where a token
        // may go is the same, and the value shows which of the two was sent.
        for (const auto& [given, sent] : {std::pair<std::optional<std::string>, std::string>{"hf_secret", "Bearer hf_secret"},
                 {std::nullopt, "Bearer hf_program"}}) {
            const HubClient client({.downloadBase = "/tmp/unused", .token = given, .endpoint = c.endpoint});
            // Clears what the last request left, or a hook that was not reached would pass with an
            // old value.
            capture->authorization.reset();
            // The refusal reaches the caller as an exception; its type does not matter here.
            EXPECT_ANY_THROW(client.fetch(c.url));
            // Expects the right token where it may go and no header at all elsewhere, not even an
            // empty one.
            EXPECT_EQ(capture->authorization, c.carries ? std::optional<std::string>(sent) : std::nullopt);
            // What the client says of its own endpoint is what it does there.
            if (c.url == c.endpoint + "/a")
                EXPECT_EQ(client.sendsToken(), c.carries);
        }
        // Asks for no token, so HF_TOKEN must be ignored even at the hub itself.
        const HubClient anonymous({.downloadBase = "/tmp/unused", .anonymous = true, .endpoint = c.endpoint});
        EXPECT_FALSE(anonymous.sendsToken());
        capture->authorization.reset();
        EXPECT_ANY_THROW(anonymous.fetch(c.url));
        EXPECT_FALSE(capture->authorization);
    }
}

// The variables the standard Hub clients read choose the program's Hub, the
// authorities its requests trust and how long they wait; what a caller sets
// wins over them.
TEST(HubClient, TheStandardClientsVariablesSetTheEndpointAuthoritiesAndWaits)
{
    // Keeps whole requests and not just addresses, because timeout and certificate bundle are set
    // on the request and cannot be seen by the server.
    struct Recorder : RequestHook {
        std::mutex mutex;
        std::vector<HttpRequest> sent;
        RequestDecision willSend(const HttpRequest& request) override
        {
            std::lock_guard lock(mutex);
            sent.push_back(request);
            return RequestDecision::allow();
        }
        void didFinish(const HttpRequest&, const RequestOutcome&) override { }
    };
    // Speaks plain http, so the bundle paths can be carried through without a file being opened.
    testsupport::LoopbackHub mirror;
    mirror.add("o/r", "config.json", "{}");
    using std::chrono::milliseconds;
    using Variables = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // The variables to set, what the caller sets itself, and the waits and bundle that should
    // result. The listing and the file each have a wait of their own.
    struct Case {
        std::string name;
        Variables variables;
        HubClient::Options options;
        milliseconds listing;
        milliseconds file;
        std::optional<fs::path> bundle;
    };
    // The base for each case: it points at the mirror and unsets the rest, so settings of the
    // machine running the tests have no say.
    const Variables none{{"HF_ENDPOINT", mirror.baseUrl() + "/"}, {"REQUESTS_CA_BUNDLE", std::nullopt}, {"CURL_CA_BUNDLE", std::nullopt},
        {"HF_HUB_DOWNLOAD_TIMEOUT", std::nullopt}, {"HF_HUB_ETAG_TIMEOUT", std::nullopt}};
    // The etag timeout is for listings and the download timeout for files; "2.5" becomes 2,500 ms.
    // Given alone, the download timeout covers both. REQUESTS_CA_BUNDLE comes before
    // CURL_CA_BUNDLE. "1e300" is held to 2,000,000,000 seconds, while 1,500,000,000 is below that
    // and stays.
    const Case cases[] = {
        {"defaults", {}, {}, std::chrono::seconds(60), std::chrono::seconds(60), std::nullopt},
        {"both timeouts and the requests bundle",
            {{"HF_HUB_DOWNLOAD_TIMEOUT", "300"}, {"HF_HUB_ETAG_TIMEOUT", "2.5"}, {"REQUESTS_CA_BUNDLE", "/etc/a.pem"},
                {"CURL_CA_BUNDLE", "/etc/b.pem"}},
            {}, milliseconds(2500), std::chrono::seconds(300), fs::path("/etc/a.pem")},
        {"a download timeout alone times listings too, the curl bundle when alone",
            {{"HF_HUB_DOWNLOAD_TIMEOUT", "12"}, {"CURL_CA_BUNDLE", "/etc/b.pem"}}, {}, std::chrono::seconds(12), std::chrono::seconds(12),
            fs::path("/etc/b.pem")},
        {"values that are not positive numbers count as unset",
            {{"HF_HUB_DOWNLOAD_TIMEOUT", "soon"}, {"HF_HUB_ETAG_TIMEOUT", "-4"}, {"REQUESTS_CA_BUNDLE", ""}}, {}, std::chrono::seconds(60),
            std::chrono::seconds(60), std::nullopt},
        {"a huge wait is held to one a deadline can carry", {{"HF_HUB_ETAG_TIMEOUT", "1500000000"}, {"HF_HUB_DOWNLOAD_TIMEOUT", "1e300"}}, {},
            std::chrono::seconds(1500000000), std::chrono::seconds(2000000000), std::nullopt},
        {"the caller's settings win",
            {{"HF_HUB_DOWNLOAD_TIMEOUT", "300"}, {"HF_HUB_ETAG_TIMEOUT", "400"}, {"REQUESTS_CA_BUNDLE", "/etc/a.pem"}},
            {.timeout = std::chrono::seconds(5), .certificateBundle = fs::path("/own.pem")}, std::chrono::seconds(5), std::chrono::seconds(5),
            fs::path("/own.pem")},
    };
    testsupport::TemporaryFolder scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<testsupport::ScopedEnvironment>> environment;
        // The base goes first, so that a case's own variables are set over it.
        for (const auto& variables : {none, c.variables})
            for (const auto& [name, value] : variables)
                environment.push_back(std::make_unique<testsupport::ScopedEnvironment>(name, value));
        auto options = c.options;
        // A folder for each case: with a shared one the file would already be there after the
        // first, and the second request would not be made.
        options.downloadBase = scratch / c.name;
        const HubClient client(options);
        // The variable ended in "/", which is dropped here as it is for an endpoint given by the
        // caller.
        EXPECT_EQ(client.endpoint(), mirror.baseUrl());
        auto recorder = std::make_shared<Recorder>();
        {
            testsupport::ScopedRequestHook scope(recorder);
            // The bundles named do not exist: nothing here speaks TLS.
            client.snapshot(HubRepo{"o/r"});
        }
        // The listing first, then the one file. The checks below index these two, so a wrong count
        // has to end the test here.
        ASSERT_EQ(recorder->sent.size(), 2u);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(recorder->sent[0].url.rfind(mirror.baseUrl() + "/api/models/o/r/", 0), 0u) << recorder->sent[0].url;
        EXPECT_EQ(recorder->sent[0].timeout, c.listing);
        EXPECT_EQ(recorder->sent[1].url, mirror.baseUrl() + "/o/r/resolve/main/config.json");
        EXPECT_EQ(recorder->sent[1].timeout, c.file);
        // The bundle applies to listing and file alike; when none is named, the request leaves the
        // choice open.
        for (const auto& request : recorder->sent)
            EXPECT_EQ(request.certificateBundle, c.bundle) << request.url;
    }
    // Without the variable the client and the program's other Hub users
    // speak to the public Hub.
    const testsupport::ScopedEnvironment unset("HF_ENDPOINT", std::nullopt);
    // A client and HubEnvironment have to agree, since other code takes the hub's address from the
    // latter.
    EXPECT_EQ(HubClient({.downloadBase = scratch.path()}).endpoint(), "https://huggingface.co");
    EXPECT_EQ(HubEnvironment::endpoint(), "https://huggingface.co");
}
