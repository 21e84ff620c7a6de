/*
 * Drives ModelDownloadManager against local servers that play the Hub and its CDN. A start returns
 * at once and the transfer advances only while the event loop turns, so a test serves a file,
 * starts the download and then waits through the fixture's helpers. The fixture feeds the manager
 * a hand-moved clock and a settable amount of free space, and collects the records it publishes
 * and the completions it announces. Where a test needs a transfer stopped midway, the server holds
 * the rest of the file back until it is released.
 */
#include "VondrelMac/tests/LocalModels/LocalModelTestSupport.h"

#include "VondrelMac/LocalModels/ModelDownloadManager.h"

#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/Testing/ScopedTokenSource.h"

#include <unistd.h>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;
using State = ModelDownload::State;

namespace {

const std::string kFile = "Phi-4-mini-instruct-Q4_K_M.gguf";

std::string hubURL(const std::string& file = kFile) { return "https://huggingface.co/" + kHubRepo + "/resolve/main/" + file; }

class DownloadManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The waits below need an application whose event loop they can turn. The fixture's
        // members, the manager included, are already constructed when this runs.
        vondrel::testsupport::application<QApplication>();
        // Copies every active record at each change, so with several models their records would
        // interleave. The check that bytes never go backwards relies on a test with a single
        // model.
        QObject::connect(&downloads, &ModelDownloadManager::activeDownloadsChanged, [this] {
            for (const auto& [id, record] : downloads.activeDownloads())
                published.push_back(record);
        });
        QObject::connect(&downloads, &ModelDownloadManager::downloadCompleted,
            [this](const std::string& modelID, const fs::path& file) { completions.emplace_back(modelID, file); });
    }

    // Gives a copy, so a value taken earlier is not altered by later progress. No value means that
    // the manager holds no record for the model, as after a cancel.
    std::optional<ModelDownload> record(const std::string& modelID) const
    {
        const auto it = downloads.activeDownloads().find(modelID);
        return it == downloads.activeDownloads().end() ? std::nullopt : std::optional(it->second);
    }

    // Turns the event loop until the model's record is no longer downloading.
    ModelDownload finished(const std::string& modelID)
    {
        // A missing record counts as not finished, so waiting for a cancelled model would end in a
        // failed expectation. The test goes on after such a failure, with the last record or a
        // default one.
        EXPECT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return record(modelID) && record(modelID)->state.kind != State::Kind::downloading; }));
        return record(modelID).value_or(ModelDownload{});
    }

    // Waits for at least this many bytes. The assertion leaves only this helper when it fails, not
    // the calling test.
    void awaitBytes(const std::string& modelID, int64_t bytes)
    {
        ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return record(modelID) && record(modelID)->bytesReceived >= bytes; }));
    }

    fs::path folderOf(const std::string& modelID) const { return ModelDownloadManager::modelsDirectory() / modelID; }

    FreshDataFolder data;
    HubStandIn hub;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    // 100 GiB, enough for the small files here. A test lowers it before a start to exercise the
    // space check.
    std::optional<uint64_t> freeBytes = uint64_t(100) << 30;
    // Members are initialised in the order of their declaration, so the clock must stand above the
    // manager that receives it. The probe reads freeBytes at the time of the call and so sees a
    // value that a test sets later.
    ModelDownloadManager downloads{{nullptr, clock, [this](const fs::path&) { return freeBytes; }}};
    std::vector<ModelDownload> published;
    std::vector<std::pair<std::string, fs::path>> completions;
};

} // namespace

TEST_F(DownloadManagerTest, PutsTheFileInPlaceWithProgressAndSpeedAndAnnouncesIt)
{
    const std::string content = ggufFile(1'500'000);
    // The last value makes the server stop after 400,000 bytes until release() is called, which
    // gives the test a fixed point at which to look at the record and move the clock.
    hub.serveFile(kHubRepo, kFile, {content, std::nullopt, 200, 400'000});
    downloads.startDownload("phi-4-mini-q4", hubURL());
    // Nothing has turned the event loop yet: the record with its zero counts exists as soon as the
    // start returns.
    EXPECT_EQ(record("phi-4-mini-q4"),
        (ModelDownload{"phi-4-mini-q4", hubURL(), folderOf("phi-4-mini-q4"), 0, 0, 0, 0, State::downloading()}));

    awaitBytes("phi-4-mini-q4", 400'000);
    EXPECT_EQ(record("phi-4-mini-q4")->bytesPerSecond, 0) << "no sample before two seconds have passed";
    // The clock has to move before the release. Otherwise the rest could arrive with no time
    // elapsed and no speed would ever be sampled. If the sample falls at 500,000 bytes, for
    // example, the speed is 250,000 bytes per second.
    clock->advance(std::chrono::seconds(2));
    hub.release();
    const ModelDownload done = finished("phi-4-mini-q4");

    EXPECT_EQ(done.state, State::completed());
    EXPECT_EQ(done.progress, 1.0);
    EXPECT_EQ(done.bytesReceived, 1'500'000);
    EXPECT_EQ(done.totalBytes, 1'500'000);
    // The first sample: the bytes so far over the two seconds since the start.
    const auto sampled = std::find_if(published.begin(), published.end(), [](const auto& r) { return r.bytesPerSecond > 0; });
    ASSERT_NE(sampled, published.end());
    EXPECT_GE(sampled->bytesReceived, 400'000);
    EXPECT_DOUBLE_EQ(sampled->bytesPerSecond, double(sampled->bytesReceived) / 2.0);
    for (size_t i = 1; i < published.size(); ++i)
        EXPECT_GE(published[i].bytesReceived, published[i - 1].bytesReceived);
    // The pause guarantees a record at exactly this count: 400,000 of 1,500,000 bytes is a
    // progress of about 0.267.
    const auto halfway = std::find_if(published.begin(), published.end(), [](const auto& r) { return r.bytesReceived == 400'000; });
    ASSERT_NE(halfway, published.end());
    EXPECT_DOUBLE_EQ(halfway->progress, 400'000.0 / 1'500'000.0);

    const fs::path file = folderOf("phi-4-mini-q4") / kFile;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 1.5 MB.
    EXPECT_TRUE(platform::readFile(file) == content);
    EXPECT_EQ(folderEntries(folderOf("phi-4-mini-q4")), std::vector<std::string>{kFile});
    EXPECT_EQ(ModelDownloadManager::downloadedFileURL("phi-4-mini-q4"), file);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], std::make_pair(std::string("phi-4-mini-q4"), file));
    EXPECT_EQ(hub.cdn.requestCount(), 1u) << "the Hub redirected the download to its CDN";
}

TEST_F(DownloadManagerTest, FilesThatAreNoModelFailTheRecordAndLeaveNothing)
{
    struct Case {
        const char* name;
        HubStandIn::File file;
        std::string message;
    };
    // Each case trips one check. The two HTTP errors come with an empty body, yet the status is
    // reported and not the size. The small file is one byte short of the 1,000,000 that other
    // tests download successfully. The bad magic replaces the first four bytes and leaves the
    // length at 1,000,000, so the size check passes and the content check decides.
    const Case cases[] = {
        {"missing", {"", std::nullopt, 404}, "Server returned HTTP 404. The file may have been removed or the URL may be invalid."},
        {"gated", {"", std::nullopt, 403}, "Server returned HTTP 403. The file may have been removed or the URL may be invalid."},
        {"small", {ggufFile(999'999)}, "Downloaded file is too small (999999 bytes) — likely an error page, not a model."},
        {"magic", {"GGML" + ggufFile(1'000'000).substr(4)}, "Downloaded file is not a valid GGUF model (bad magic bytes)."},
        {"unnamed", {ggufFile(1'000'000), "weights.bin"}, "The download does not name a GGUF model file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A model ID of its own gives each case a new record and folder, so an empty folder cannot
        // be owed to an earlier case.
        const std::string model = std::string("model-") + c.name;
        // The last case's URL names no GGUF file either.
        const std::string fileName = std::string(c.name) == "unnamed" ? "weights.bin" : kFile;
        hub.serveFile(kHubRepo, fileName, c.file);
        downloads.startDownload(model, hubURL(fileName));
        const ModelDownload done = finished(model);
        EXPECT_EQ(done.state, State::failed(c.message));
        EXPECT_FALSE(done.state.networkFailure) << "the server answered";
        EXPECT_EQ(folderEntries(folderOf(model)), std::vector<std::string>{}) << "nothing kept, not even a partial file";
    }
    EXPECT_TRUE(completions.empty());

    // Nothing is expected to listen on this loopback port, so the connection itself fails. That
    // sets networkFailure, which an HTTP error or a bad file leaves false.
    downloads.startDownload("unreachable", "http://127.0.0.1:1/model.gguf");
    const ModelDownload unreachable = finished("unreachable");
    EXPECT_TRUE(unreachable.state.message.starts_with("Could not connect to the server."));
    EXPECT_TRUE(unreachable.state.networkFailure) << "no server answered";
}

TEST_F(DownloadManagerTest, TheFileNameIsASafeSuggestionElseTheURLsLastPart)
{
    // The left side is the name the server suggests, the right side the name on disk. A suggestion
    // is cut to its last path component, so ../x.gguf becomes x.gguf. One that is only dots,
    // starts with a dot or lacks the lower-case .gguf ending gives way to the name in the URL.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, kFile},
        {"Phi-4-mini-Q4.gguf", "Phi-4-mini-Q4.gguf"},
        {"..", kFile},
        {"../x.gguf", "x.gguf"},
        {"model.bin", kFile},
        {".hidden.gguf", kFile},
        {"MODEL.GGUF", kFile},
    };
    int index = 0;
    for (const auto& [suggested, stored] : cases) {
        SCOPED_TRACE(suggested.value_or("(none)"));
        const std::string model = "named-" + std::to_string(index++);
        const std::string content = ggufFile(1'000'000);
        hub.serveFile(kHubRepo, kFile, {content, suggested});
        downloads.startDownload(model, hubURL());
        EXPECT_EQ(finished(model).state, State::completed());
        EXPECT_EQ(folderEntries(folderOf(model)), std::vector<std::string>{stored});
        EXPECT_TRUE(platform::readFile(folderOf(model) / stored) == content);
    }
    // Seven cases leave seven model folders. A suggestion such as ../x.gguf that was followed
    // literally would add an eighth entry here.
    EXPECT_EQ(folderEntries(ModelDownloadManager::modelsDirectory()).size(), std::size(cases)) << "nothing landed beside the model folders";
}

TEST_F(DownloadManagerTest, OnlyARegularFileAtTheFinalPathIsReplaced)
{
    const std::string content = ggufFile(1'000'000);
    hub.serveFile(kHubRepo, kFile, {content});

    // A folder bearing the model file's name occupies the final path. The file inside it shows
    // afterwards whether the folder was emptied or replaced.
    fs::create_directories(folderOf("folder") / kFile);
    platform::writeFileAtomically(folderOf("folder") / kFile / "inside", std::string_view("kept"));
    downloads.startDownload("folder", hubURL());
    EXPECT_EQ(finished("folder").state, State::failed("Move failed: A folder is in the way: " + (folderOf("folder") / kFile).string()));
    EXPECT_EQ(platform::readFile(folderOf("folder") / kFile / "inside"), "kept");
    EXPECT_EQ(folderEntries(folderOf("folder")), std::vector<std::string>{kFile}) << "the received file is gone";

    const fs::path outside = data.folder / "outside.gguf";
    platform::writeFileAtomically(outside, std::string_view("GGUF not to be touched"));
    fs::create_directories(folderOf("link"));
    // The link sits at the final path and points out of the model's folder. Both ends are checked
    // below: the target keeps its text and the link itself stays.
    fs::create_symlink(outside, folderOf("link") / kFile);
    downloads.startDownload("link", hubURL());
    EXPECT_EQ(finished("link").state.kind, State::Kind::failed);
    EXPECT_EQ(platform::readFile(outside), "GGUF not to be touched");
    EXPECT_TRUE(fs::is_symlink(folderOf("link") / kFile));

    // An existing model file does not make a start skip the transfer; the new content takes its
    // place.
    platform::writeFileAtomically(folderOf("old") / kFile, std::string_view("GGUF old version"));
    downloads.startDownload("old", hubURL());
    EXPECT_EQ(finished("old").state, State::completed());
    EXPECT_TRUE(platform::readFile(folderOf("old") / kFile) == content);
}

TEST_F(DownloadManagerTest, ACancelledTransferContinuesWhereItStoppedOnTheNextStart)
{
    const std::string content = ggufFile(2'000'000);
    hub.serveFile(kHubRepo, kFile, {content, std::nullopt, 200, 600'000});
    downloads.startDownload("phi", hubURL());
    awaitBytes("phi", 600'000);
    // The cancel comes while the server still holds the remainder. Releasing it only afterwards
    // keeps the first transfer at exactly 600,000 bytes, the offset the resumed request is checked
    // against.
    downloads.cancelDownload("phi");
    EXPECT_EQ(record("phi"), std::nullopt) << "a cancel forgets the record";
    hub.release();

    downloads.startDownload("phi", hubURL());
    EXPECT_EQ(finished("phi").state, State::completed());
    EXPECT_TRUE(platform::readFile(folderOf("phi") / kFile) == content);
    EXPECT_EQ(folderEntries(folderOf("phi")), std::vector<std::string>{kFile});
    const auto requests = hub.cdn.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].headers.contains("Range"));
    // Byte offsets count from zero, so 600000 is the first byte still missing and the request asks
    // for the last 1,400,000 of 2,000,000.
    EXPECT_EQ(requests[1].headers.value("Range"), "bytes=600000-");
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(DownloadManagerTest, StartingAModelWhoseTransferRunsTakesItOverWithoutASecondWriter)
{
    const std::string content = ggufFile(2'000'000);
    hub.serveFile(kHubRepo, kFile, {content, std::nullopt, 200, 600'000});
    downloads.startDownload("phi", hubURL());
    awaitBytes("phi", 600'000);
    // A second start without a cancel, while the first transfer is held midway.
    downloads.startDownload("phi", hubURL());
    EXPECT_EQ(record("phi")->bytesReceived, 0) << "the new transfer starts its record afresh";
    hub.release();
    EXPECT_EQ(finished("phi").state, State::completed());

    // Two transfers writing to the same partial file would show here as wrong content.
    EXPECT_TRUE(platform::readFile(folderOf("phi") / kFile) == content);
    const auto requests = hub.cdn.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].headers.value("Range"), "bytes=600000-") << "it went on from what the first one kept";
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(DownloadManagerTest, TheTransferCarriesTheProgramsHubTokenToTheHubAlone)
{
    // Clears these variables for the length of the test, so that a token in the tester's own
    // environment cannot take the place of the stored one.
    platform::testsupport::ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    const platform::testsupport::ScopedTokenSource stored{platform::testsupport::ScopedTokenSource::giving("hf_stored")};
    hub.serveFile(kHubRepo, kFile, {ggufFile(1'500'000)});
    downloads.startDownload("phi", hubURL());
    const auto outcome = finished("phi");
    EXPECT_EQ(outcome.state, State::completed());
    ASSERT_EQ(hub.hub.requests().size(), 1u);
    EXPECT_EQ(hub.hub.requests()[0].path, "/" + kHubRepo + "/resolve/main/" + kFile);
    EXPECT_EQ(hub.hub.requests()[0].headers.value("Authorization"), "Bearer hf_stored");
    ASSERT_EQ(hub.cdn.requests().size(), 1u);
    // The CDN is a different server reached by redirect, so a header copied along with the
    // redirected request would hand it the token.
    EXPECT_FALSE(hub.cdn.requests()[0].headers.contains("Authorization")) << "never onward to the CDN";
}

TEST_F(DownloadManagerTest, AnExpectedSizeNeedsOneAndAHalfTimesItFree)
{
    freeBytes = uint64_t(3) << 30;
    downloads.startDownload("big", hubURL(), int64_t(3) << 30);
    // 3 GiB times 1.5 is 4.5 GiB against 3 GiB free. The refusal is in the record before the event
    // loop turns, so no request is needed to reach it.
    EXPECT_EQ(record("big")->state, State::failed("Not enough disk space. Need 4.5 GB but only 3.0 GB free."));
    EXPECT_FALSE(fs::exists(folderOf("big"))) << "nothing is created";

    hub.serveFile(kHubRepo, kFile, {ggufFile(1'000'000)});
    // 2 GiB times 1.5 is exactly the 3 GiB free, so the comparison includes equality. The file
    // served has only 1,000,000 bytes: the expected size serves the space check and is not held
    // against what arrives.
    downloads.startDownload("fits", hubURL(), int64_t(2) << 30);
    EXPECT_EQ(finished("fits").state, State::completed()) << "exactly 1.5 times free is enough";
}

TEST_F(DownloadManagerTest, DeletingAModelRemovesItsFolderOnly)
{
    platform::writeFileAtomically(folderOf("phi") / kFile, std::string_view("GGUF"));
    platform::writeFileAtomically(folderOf("other") / kFile, std::string_view("GGUF"));
    ModelDownloadManager::deleteModel("phi");
    EXPECT_FALSE(fs::exists(folderOf("phi")));
    EXPECT_FALSE(ModelDownloadManager::isDownloaded("phi"));
    // Deleting a model whose folder is already gone must pass quietly.
    ModelDownloadManager::deleteModel("phi");
    // Joined to the models directory, IDs such as . and other/.. lead back to that directory
    // itself and .. to its parent. Removing any of these would take the other model with it, which
    // the next check would notice.
    for (const std::string unsafe : {"", ".", "..", "../Models", "other/.."})
        ModelDownloadManager::deleteModel(unsafe);
    EXPECT_TRUE(ModelDownloadManager::isDownloaded("other"));
    EXPECT_EQ(ModelDownloadManager::downloadedFileURL(".."), std::nullopt);
}
