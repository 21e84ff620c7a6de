/*
 * Drives the model download, listing, recovery and VAD loading code against a loopback server that
 * plays the Hub, with a tiny generated model in place of the real one. The fixture publishes that
 * model and points the registry at the server; a test then alters the server's content, status or
 * listing, calls the library, and judges the outcome from the files on disk, the reported progress
 * or log lines, and the server's request counts. Those counts run on through a whole test, so
 * expected numbers include the requests of earlier steps. The registry's base URL, the environment
 * and the log sink are shared by the process and are put back when a test ends.
 */
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/VAD/VadManager.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

using namespace zerrant;
using namespace zerrant::DownloadUtils;
using platform::testsupport::ScopedEnvironment;
using platform::testsupport::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

const std::string vadRepo = "ZerrantInference/silero-vad-coreml";
// Serves both as the model's folder name inside the repository and as its folder name on disk
// below repoFolder().
const std::string vadModel(ModelNames::VAD::sileroVadFile);

// The tiny voice model of the VAD tests: probability a steep function of the
// RMS of the chunk.
void writeTinyVad(const fs::path& folder, const std::string& forward = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    chunk = inputs["audio_input"][:, 64:]
    p = torch.sigmoid((torch.sqrt(torch.mean(chunk * chunk)) - 0.05) * 200.0)
    return {"vad_output": p.reshape(1, 1), "new_hidden_state": inputs["hidden_state"], "new_cell_state": inputs["cell_state"]}
)")
{
    using platform::FeatureDescription;
    using platform::MultiArrayDataType;
    platform::testsupport::TinyModel model;
    model.source = forward;
    // Of the 4160 samples the default forward drops the first 64 and takes the RMS of the other
    // 4096. An RMS of 0.05 gives sigmoid(0) = 0.5; silence gives sigmoid(-10), about 0.00005; an
    // RMS of 0.1 gives sigmoid(10), about 0.99995. The two states are handed back unchanged, so a
    // chunk's probability depends on that chunk alone.
    model.description.inputs = {FeatureDescription::multiArray("audio_input", MultiArrayDataType::float32, {1, 4160}),
        FeatureDescription::multiArray("hidden_state", MultiArrayDataType::float32, {1, 128}),
        FeatureDescription::multiArray("cell_state", MultiArrayDataType::float32, {1, 128})};
    model.description.outputs = {FeatureDescription::multiArray("vad_output", MultiArrayDataType::float32, {1, 1}),
        FeatureDescription::multiArray("new_hidden_state", MultiArrayDataType::float32, {1, 128}),
        FeatureDescription::multiArray("new_cell_state", MultiArrayDataType::float32, {1, 128})};
    model.write(folder);
}

using RefuseEverything = platform::testsupport::RefuseEveryRequest;
using ScopedHook = platform::testsupport::ScopedRequestHook;

// Fixture with a fresh server and a fresh models folder for each test. Member order matters:
// endpoint reads hub.baseUrl() while it is constructed, so hub must be declared first, and the
// environment is restored before the server is destroyed.
class Downloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModelRegistry::setBaseURL(hub.baseUrl());
        // The build folder is a local and is deleted when SetUp returns, so the model has to be
        // with the hub by then.
        TemporaryFolder build;
        writeTinyVad(build.path() / "model");
        hub.addFolder(vadRepo, build.path() / "model", vadModel);
    }
    // The base URL is held outside the fixture: left set, it would point later tests at a server
    // that no longer exists.
    void TearDown() override { ModelRegistry::setBaseURL(std::nullopt); }

    // downloadRepo places the repository's files here; the folder name lacks the "-coreml" ending
    // of the repository name.
    fs::path repoFolder() const { return models.path() / "silero-vad"; }

    platform::testsupport::LoopbackHub hub;
    TemporaryFolder models;
    // The loopback server plays the Hub itself, where the token may go.
    ScopedEnvironment endpoint{"HF_ENDPOINT", hub.baseUrl()};
    // Tokens from the environment of whoever runs the tests are taken away, so requests carry a
    // token only where a test sets one.
    ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    // Swallows log output. Tests that check log lines install a sink of their own with a lower
    // level for as long as they need it.
    platform::ScopedLogSink quiet{[](const platform::LogRecord&) {}, platform::LogLevel::fault};
};

// Reduces a listing to its set of paths, so the comparisons ignore the order of the files; a path
// listed twice would also go unnoticed.
std::set<std::string> paths(const std::vector<ListedFile>& files)
{
    std::set<std::string> result;
    for (const auto& file : files)
        result.insert(file.path);
    return result;
}

} // namespace

TEST_F(Downloads, ListingRulesWithAndWithoutASubPath)
{
    hub.add(vadRepo, "config.json", "{}");
    hub.add(vadRepo, "notes.txt", "n");
    hub.add(vadRepo, "README.md", "r");
    hub.add(vadRepo, "other/x.bin", "x");
    hub.add(vadRepo, vadModel + "/weights/w.bin", "w");
    // With a pattern for the model's folder, the listing takes what lies below that folder at any
    // depth, plus config.json and notes.txt at the root. README.md and other/x.bin match neither
    // rule.
    const auto root = listRepoFiles("", Repo::vad, std::nullopt, {vadModel + "/"});
    EXPECT_EQ(paths(root), (std::set<std::string>{"config.json", "notes.txt", vadModel + "/coremldata.bin", vadModel + "/model.pt", vadModel + "/weights/w.bin"}));
    EXPECT_EQ(hub.fileRequests(vadRepo, "other/x.bin"), 0u);

    const std::string eou = "ZerrantInference/parakeet-realtime-eou-120m-coreml";
    for (const auto& [path, content] : std::vector<std::pair<std::string, std::string>>{
             {"160ms/streaming_encoder.mlmodelc/coremldata.bin", "c"}, {"160ms/streaming_encoder.mlmodelc/weights.pt", "p"},
             {"160ms/extra/data.bin", "d"}, {"160ms/extra/readme.md", "m"}, {"160ms/vocab.json", "v"},
             {"320ms/vocab.json", "v"}, {"README.md", "r"}})
        hub.add(eou, path, content);
    // Below a sub path the patterns carry the sub path as prefix, because they are compared with
    // paths counted from the repository's root, as the expected results are.
    std::vector<std::string> patterns;
    for (const auto& name : ModelNames::getRequiredModelNames(Repo::parakeetEou160))
        patterns.push_back("160ms/" + name + "/");
    const auto sub = listRepoFiles("160ms", Repo::parakeetEou160, std::string("160ms"), patterns);
    // The .bin below extra is listed but the .md beside it is not, and nothing outside 160ms
    // appears, not even a vocab.json of the same name.
    EXPECT_EQ(paths(sub), (std::set<std::string>{"160ms/streaming_encoder.mlmodelc/coremldata.bin", "160ms/streaming_encoder.mlmodelc/weights.pt", "160ms/extra/data.bin", "160ms/vocab.json"}));
}

TEST_F(Downloads, ListingFaults)
{
    // One way for the listing to fail: fault sets up the server, kind and text are what the thrown
    // error must carry.
    struct Case {
        std::function<void()> fault;
        HuggingFaceDownloadErrorKind kind;
        std::string text;
    };
    // Statuses 429 and 503 end in the same rate limit error. The last case answers with valid JSON
    // that is an object where a listing is an array, which counts as an invalid response.
    const Case cases[] = {
        {[&] { hub.setListingStatus(429); }, HuggingFaceDownloadErrorKind::rateLimited,
            "Hugging Face rate limit encountered: Rate limited while listing files"},
        {[&] { hub.setListingStatus(503); }, HuggingFaceDownloadErrorKind::rateLimited,
            "Hugging Face rate limit encountered: Rate limited while listing files"},
        {[&] { hub.setListingHtml(true); }, HuggingFaceDownloadErrorKind::htmlErrorResponse,
            "HuggingFace returned HTML instead of JSON for  (rate limit or server issue): <!DOCTYPE HTML><html><body>Too many requests</body></html>"},
        {[&] { hub.setListing(vadRepo, "", "{}"); }, HuggingFaceDownloadErrorKind::invalidResponse,
            "Received an invalid response from Hugging Face."},
    };
    for (const auto& c : cases) {
        c.fault();
        try {
            downloadRepo(Repo::vad, models.path());
            // Reached only if downloadRepo did not throw; ADD_FAILURE records the failure and lets
            // the remaining cases run.
            ADD_FAILURE() << c.text;
        } catch (const HuggingFaceDownloadError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.what(), c.text);
        }
        // Each fault is undone before the next case, or a status left at 429 would hide the HTML
        // and JSON cases behind it.
        hub.setListingStatus(200);
        hub.setListingHtml(false);
        hub.setListing(vadRepo, "", R"([{"type": "directory", "path": ")" + vadModel + R"("}])");
    }
}

TEST_F(Downloads, ProgressOfTwoFilesAndPresentFilesKept)
{
    // The fixture's model goes, so that the two files of 100 and 300 bytes make up the whole
    // download and the fractions below can be worked out exactly.
    hub.remove(vadRepo);
    hub.add(vadRepo, vadModel + "/coremldata.bin", std::string(100, 'a'));
    hub.add(vadRepo, vadModel + "/model.pt", std::string(300, 'b'));
    std::vector<DownloadProgress> reports;
    std::mutex mutex;
    downloadRepo(Repo::vad, models.path(), std::nullopt, [&](const DownloadProgress& p) {
        // Keeps the vector intact should reports arrive from more than one thread.
        std::lock_guard lock(mutex);
        reports.push_back(p);
    });
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    // Downloading fills only the first half of the progress range; loading the models takes the
    // other half. So the last report of a bare download is 0.5.
    EXPECT_EQ(reports.back(), (DownloadProgress{0.5, DownloadPhase::downloading(2, 2)}));
    // The report for the first finished file: 100 of 400 bytes is a quarter, and a quarter of the
    // download's half is 0.125.
    const auto afterFirst = std::find(reports.begin(), reports.end(), DownloadProgress{0.125, DownloadPhase::downloading(1, 2)});
    ASSERT_NE(afterFirst, reports.end());
    // Walks the reports after the listing one. Before the 0.125 report the count must be 0 and the
    // fraction at most 0.125; from there on the count must be 1 and the fraction at most 0.5. Only
    // the last report may count 2: a file counted too early lands in the else branch and fails.
    for (auto report = reports.begin() + 1; report != reports.end(); ++report) {
        const bool first = report < afterFirst;
        if (report->phase == DownloadPhase::downloading(first ? 0 : 1, 2))
            EXPECT_LE(report->fractionCompleted, first ? 0.125 : 0.5);
        else
            EXPECT_TRUE(report == afterFirst || report + 1 == reports.end()) << report->fractionCompleted;
    }
    EXPECT_EQ(fs::file_size(repoFolder() / vadModel / "model.pt"), 300u);

    // Present files are kept, whatever their content; a missing one is fetched alone.
    fs::remove(repoFolder() / vadModel / "model.pt");
    downloadRepo(Repo::vad, models.path());
    // Counts cover both downloads: 1 means the second call did not ask for the file still on disk,
    // 2 means the deleted one was fetched once more.
    EXPECT_EQ(hub.fileRequests(vadRepo, vadModel + "/coremldata.bin"), 1u);
    EXPECT_EQ(hub.fileRequests(vadRepo, vadModel + "/model.pt"), 2u);
}

TEST_F(Downloads, HostilePathsWriteNothingAndBlockingFilesOutsideStay)
{
    // Six forms of path that must be refused: parent steps, an absolute path, parent steps behind
    // a genuine model folder, an empty component, backslashes as separators, and a leading dot
    // component.
    for (const std::string& hostile : std::vector<std::string>{"../../evil.json", "/tmp/evil.json", vadModel + "/../../evil.json", "a//b.json",
             "a\\..\\evil.json", "./evil.json"}) {
        SCOPED_TRACE(hostile);
        // Replaces only the listing, so the path reaches downloadRepo exactly as the server states
        // it, with nothing tidied on the way.
        hub.setListing(vadRepo, "", platform::Json::array({{{"type", "file"}, {"path", hostile}, {"size", 3}}}).dump());
        try {
            downloadRepo(Repo::vad, models.path());
            ADD_FAILURE() << "accepted";
        } catch (const HuggingFaceDownloadError& error) {
            EXPECT_EQ(error.kind(), HuggingFaceDownloadErrorKind::unsafePath);
        }
    }
    // Where "../../evil.json" would land: one step up from silero-vad is the models folder, two
    // steps its parent.
    EXPECT_FALSE(fs::exists(models.path().parent_path() / "evil.json"));
    EXPECT_EQ(hub.fileRequests(vadRepo, "evil.json"), 0u);

    // A file in the way inside the repository folder is replaced; outside it is refused.
    fs::create_directories(repoFolder());
    std::ofstream(repoFolder() / "blocked") << "x";
    // The second argument marks the folder within which a plain file may be replaced by a
    // directory. "blocked" lies inside it and gives way.
    ensureDirectory(repoFolder() / "blocked" / "inner", repoFolder());
    EXPECT_TRUE(fs::is_directory(repoFolder() / "blocked" / "inner"));
    std::ofstream(models.path() / "outside") << "keep";
    // Here the blocking file lies beside the repository folder, so the call throws and the file
    // must still be there afterwards.
    EXPECT_THROW(ensureDirectory(models.path() / "outside" / "inner", repoFolder()), fs::filesystem_error);
    EXPECT_TRUE(fs::is_regular_file(models.path() / "outside"));
}

TEST_F(Downloads, TheTokenNeverFollowsARedirectToAnotherHost)
{
    // A second server at an address of its own. The hub answers file requests with a redirect to
    // it, while listings still come from the hub.
    platform::testsupport::LoopbackHub mirror;
    TemporaryFolder build;
    writeTinyVad(build.path() / "model");
    mirror.addFolder(vadRepo, build.path() / "model", vadModel);
    hub.redirectFilesTo(mirror.baseUrl());
    // Overrides the fixture's unset HF_TOKEN until the test ends.
    ScopedEnvironment token("HF_TOKEN", "secret-token");
    downloadRepo(Repo::vad, models.path());
    // Without at least one redirected request the loop below would pass without checking anything.
    ASSERT_GT(mirror.requestCount(), 0u);
    for (const auto& request : mirror.requests())
        EXPECT_FALSE(request.headers.value("Authorization")) << request.path;
    // The other half of the rule: the hub itself must see the token on its listing and file
    // requests alike, so dropping the header everywhere would not pass.
    for (const auto& request : hub.requests())
        EXPECT_EQ(request.headers.value("Authorization"), "Bearer secret-token") << request.path;
}

TEST_F(Downloads, RecoveryRepairsIntegrityFailuresOnlyAndACompleteCacheStaysOffline)
{
    auto first = loadModelsWithAutoRecovery(Repo::vad, {vadModel}, models.path(), platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(first.count(vadModel), 1u);
    const size_t afterFirst = hub.requestCount();

    {
        // Refuses each request and counts it in asked. Zero shows that no request was even tried,
        // which is stronger than the load merely succeeding.
        auto hook = std::make_shared<RefuseEverything>();
        ScopedHook scope(hook);
        std::vector<DownloadProgress> reports;
        auto again = loadModelsWithAutoRecovery(Repo::vad, {vadModel}, models.path(), platform::ComputeUnits::cpuOnly,
            std::nullopt, [&](const DownloadProgress& p) { reports.push_back(p); });
        EXPECT_EQ(again.count(vadModel), 1u);
        EXPECT_EQ(hook->asked, 0);
        // With the cache complete there is no listing report: progress starts at 0.5 with zero
        // files to fetch, names the model being compiled, and ends at 1.0 with no name.
        EXPECT_EQ(reports, (std::vector<DownloadProgress>{{0.5, DownloadPhase::downloading(0, 0)}, {0.5, DownloadPhase::compiling(vadModel)}, {1.0, DownloadPhase::compiling("")}}));
    }
    EXPECT_EQ(hub.requestCount(), afterFirst);

    // A model folder without coremldata.bin: one purge and one re-download.
    fs::remove(repoFolder() / vadModel / "coremldata.bin");
    loadModelsWithAutoRecovery(Repo::vad, {vadModel}, models.path(), platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(hub.fileRequests(vadRepo, vadModel + "/coremldata.bin"), 2u);
    // model.pt was still on disk, yet it is fetched a second time: the purge took it along with
    // the damaged model.
    EXPECT_EQ(hub.fileRequests(vadRepo, vadModel + "/model.pt"), 2u);

    // A missing model and a rate-limited registry: the error, no purge, no retry.
    std::ofstream(repoFolder() / "sentinel") << "kept";
    fs::remove_all(repoFolder() / vadModel);
    hub.setFileStatus(503);
    EXPECT_THROW(loadModelsWithAutoRecovery(Repo::vad, {vadModel}, models.path(), platform::ComputeUnits::cpuOnly),
        HuggingFaceDownloadError);
    EXPECT_TRUE(fs::exists(repoFolder() / "sentinel"));
    // One more than the 2 after the repair: the failed download asked once and was not repeated.
    EXPECT_EQ(hub.fileRequests(vadRepo, vadModel + "/coremldata.bin"), 3u);
    hub.setFileStatus(200);

    // Offline (every request refused): the same. (The failed transfer above
    // left the model's folder made and empty: the cache would pass as complete
    // and be repaired, so the folder goes first.)
    fs::remove_all(repoFolder() / vadModel);
    {
        ScopedHook scope(std::make_shared<RefuseEverything>());
        // A refused request surfaces as HttpError, not as the HuggingFaceDownloadError that an
        // HTTP status of 503 gives.
        EXPECT_THROW(loadModelsWithAutoRecovery(Repo::vad, {vadModel}, models.path(), platform::ComputeUnits::cpuOnly),
            platform::HttpError);
    }
    EXPECT_TRUE(fs::exists(repoFolder() / "sentinel"));

    // A requested model that is a plain file: the file error. One that is
    // absent is fetched first, and the repository's lack of it reported.
    fs::remove_all(repoFolder());
    // Rebuilds the repository folder first: an ofstream creates no folders, so vocab.json could
    // not be written without it.
    loadModels(Repo::vad, {vadModel}, models.path(), platform::ComputeUnits::cpuOnly);
    std::ofstream(repoFolder() / "vocab.json") << "{}";
    try {
        // vocab.json exists locally but not on the hub. The load gets past the check for missing
        // models and fails only when it finds a file where a model folder belongs.
        loadModels(Repo::vad, {"vocab.json"}, models.path(), platform::ComputeUnits::cpuOnly);
        ADD_FAILURE();
    } catch (const ModelFileError& error) {
        EXPECT_EQ(error.kind(), ModelFileErrorKind::fileReadCorruptFile);
        EXPECT_STREQ(error.what(), "Model path is not a directory: vocab.json");
    }
    try {
        loadModels(Repo::vad, {"absent.mlmodelc"}, models.path(), platform::ComputeUnits::cpuOnly);
        ADD_FAILURE();
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_EQ(error.kind(), HuggingFaceDownloadErrorKind::modelNotFound);
        EXPECT_STREQ(error.what(), "Model file not found: absent.mlmodelc");
    }
}

TEST_F(Downloads, AServedModelThatWouldWriteAFileNeverRuns)
{
    TemporaryFolder build;
    TemporaryFolder target;
    const auto written = target.path() / "written-by-model";
    // torch.from_file with its shared argument set to True creates the file when it is missing. If
    // forward ran even once, the file would be there, so its absence at the end shows that it did
    // not run.
    writeTinyVad(build.path() / "model", R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    mark = torch.from_file(")"
            + written.string() + R"(", True, 4, dtype=6)
    return {"vad_output": mark[:1].reshape(1, 1), "new_hidden_state": inputs["hidden_state"], "new_cell_state": inputs["cell_state"]}
)");
    // The model from SetUp goes first, so the hub serves only this one.
    hub.remove(vadRepo);
    hub.addFolder(vadRepo, build.path() / "model", vadModel);
    // The model's error must reach the caller through the recovery, rather than end in a
    // successful load.
    EXPECT_THROW(loadModelsWithAutoRecovery(Repo::vad, {vadModel}, models.path(), platform::ComputeUnits::cpuOnly),
        platform::ModelError);
    EXPECT_FALSE(fs::exists(written));
}

TEST_F(Downloads, AVadManagerDownloadsSegmentsAndThenLoadsOffline)
{
    // 1 s of speech-like noise, 1.5 s of silence, 1 s of noise again.
    std::vector<float> samples;
    // 56000 samples at 16 kHz are 3.5 s. The noise is computed, not random, so each run sees the
    // same signal; its values lie between -0.3 and 0.3 with an RMS near 0.17, far above the
    // model's turning point of 0.05.
    for (int i = 0; i < 56000; ++i)
        samples.push_back(i >= 16000 && i < 40000 ? 0.0f : 0.3f * static_cast<float>((i * 7919) % 200 - 100) / 100);
    TemporaryFolder media;
    // Written as 32-bit float at 16 kHz, so the samples pass through the file without rounding.
    platform::writeAudioFile(media.path() / "speech.wav", platform::AudioBuffer::mono(16000, samples), {"pcm_f32le", 0, ""});

    auto manager = VadManager::load(VadConfig{}, models.path());
    // The manager puts a "Models" folder between the given directory and the repository, where
    // downloadRepo writes straight into the directory it is given.
    EXPECT_TRUE(fs::exists(models.path() / "Models" / "silero-vad" / vadModel / "coremldata.bin"));
    const auto converted = AudioConverter().resampleAudioFile(media.path() / "speech.wav");
    const auto segments = manager.segmentSpeech(converted, VadSegmentationConfig{});
    // Chunks 0–3 speech, 4–8 silence, 9–13 speech (chunk 9 ends in noise):
    // the silence from 16384 closes the first range at chunk 7 (28672 − 16384
    // ≥ 12000), chunk 9 opens the second; both padded by 1600.
    std::vector<float> probabilities;
    // Chunk 9 spans 36864 to 40960 and holds only 960 samples of noise. Its RMS is about 0.17 ×
    // √(960/4096) ≈ 0.084, which the model turns into roughly 0.999, well above the threshold of
    // 0.85 used below.
    for (const auto& result : manager.processAudioSamples(converted))
        probabilities.push_back(result.probability);
    // The ranges are computed from the probabilities by themselves, so a wrong result shows
    // whether the range logic or the manager's segmentation is at fault.
    const auto expected = speechRanges(probabilities, static_cast<int64_t>(converted.size()), VadSegmentationConfig{}, 0.85f);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[0], (SampleSpan{0, 16384 + 1600}));
    // The start moves back by the padding, but the end stays at 56000, since there are no samples
    // beyond it to pad with.
    EXPECT_EQ(expected[1], (SampleSpan{36864 - 1600, 56000}));
    ASSERT_EQ(segments.size(), 2u);
    // The same ranges in seconds: 17984 / 16000 = 1.124, 35264 / 16000 = 2.204 and 56000 / 16000 =
    // 3.5.
    EXPECT_EQ(segments[0], (VadSegment{0.0, 17984.0 / 16000}));
    EXPECT_EQ(segments[1], (VadSegment{35264.0 / 16000, 3.5}));

    auto hook = std::make_shared<RefuseEverything>();
    ScopedHook scope(hook);
    auto offline = VadManager::load(VadConfig{}, models.path());
    EXPECT_TRUE(offline.isAvailable());
    EXPECT_EQ(hook->asked, 0);
}

TEST_F(Downloads, SubdirectoriesKeepTheirPathsAndSkipWhatTheyAreTold)
{
    const std::string repo = "ZerrantInference/ls-eend-coreml";
    // The 23 .bin files and empty.txt make 24 entries to download; what lies below skip and ch
    // must not count.
    for (int i = 0; i < 23; ++i)
        hub.add(repo, "optimized/ami/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bin", "x");
    hub.add(repo, "optimized/ami/skip/ignored.bin", "x");
    hub.add(repo, "optimized/ami/empty.txt", "");
    hub.add(repo, "optimized/ch/other.bin", "x");
    std::vector<std::string> lines;
    platform::ScopedLogSink capture([&](const platform::LogRecord& r) { lines.push_back(r.message); }, platform::LogLevel::info);
    std::vector<DownloadProgress> reports;
    // The predicate is given paths from the repository's root and returns true for what to leave
    // out. It matches the folder itself, so ignored.bin is dropped although its own path does not
    // end in "/skip".
    downloadSubdirectory(
        Repo::lseendAmi, "optimized/ami", models.path(), [&](const DownloadProgress& p) { reports.push_back(p); },
        [](const std::string& path) { return path.ends_with("/skip"); });
    EXPECT_TRUE(fs::exists(models.path() / "optimized/ami/f22.bin"));
    EXPECT_EQ(fs::file_size(models.path() / "optimized/ami/empty.txt"), 0u);
    EXPECT_FALSE(fs::exists(models.path() / "optimized/ami/skip"));
    EXPECT_FALSE(fs::exists(models.path() / "optimized/ch"));
    // An empty file is created locally without a request, yet it counts as one of the 24.
    EXPECT_EQ(hub.fileRequests(repo, "optimized/ami/empty.txt"), 0u);
    // Two reports come before the files, the second of them with the total already known, then one
    // for each entry. Unlike downloadRepo, this download runs to 1.0, not 0.5.
    ASSERT_EQ(reports.size(), 2u + 24u);
    EXPECT_EQ(reports[1], (DownloadProgress{0.0, DownloadPhase::downloading(0, 24)}));
    EXPECT_EQ(reports.back(), (DownloadProgress{1.0, DownloadPhase::downloading(24, 24)}));
    std::vector<std::string> counted;
    for (const auto& line : lines)
        if (line.starts_with("Downloaded ") && line.ends_with(" files"))
            counted.push_back(line);
    // A line after each fifth file and one for the last, so 24 gets its own line although it is no
    // multiple of 5.
    EXPECT_EQ(counted, (std::vector<std::string>{"Downloaded 5/24 optimized/ami files", "Downloaded 10/24 optimized/ami files", "Downloaded 15/24 optimized/ami files", "Downloaded 20/24 optimized/ami files", "Downloaded 24/24 optimized/ami files"}));
}

TEST_F(Downloads, FetchingWithRetries)
{
    hub.add(vadRepo, "data.json", "{\"ok\": true}");
    const auto url = ModelRegistry::resolveModelURL(vadRepo, "data.json");
    EXPECT_EQ(fetchWithRetry(url, "data", 1, 0), "{\"ok\": true}");
    // fetchData hands an HTTP error back as a status and does not throw; fetchWithRetry below
    // turns the same 404 into an error.
    EXPECT_EQ(fetchData(ModelRegistry::resolveModelURL(vadRepo, "absent.json")).status, 404);

    std::vector<std::string> warnings;
    platform::ScopedLogSink capture([&](const platform::LogRecord& r) {
        if (r.level == platform::LogLevel::warning)
            warnings.push_back(r.message);
    },
        platform::LogLevel::warning);
    // The captured text is thrown away further down: this only keeps stderr out of the test's
    // output. GetCapturedStderr must follow, as gtest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    // The fetchData call above has already asked for this file, so the attempts are counted from
    // here.
    const size_t before = hub.fileRequests(vadRepo, "absent.json");
    try {
        fetchWithRetry(ModelRegistry::resolveModelURL(vadRepo, "absent.json"), "absent", 3, 0);
        ADD_FAILURE();
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_EQ(error.kind(), HuggingFaceDownloadErrorKind::invalidResponse);
    }
    hub.setFileStatus(429);
    try {
        // A single attempt: the error comes at once and adds no warning to the list.
        fetchWithRetry(url, "limited", 1, 0);
        ADD_FAILURE();
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_STREQ(error.what(), "Hugging Face rate limit encountered: HTTP 429");
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(hub.fileRequests(vadRepo, "absent.json") - before, 3u);
    // Three attempts give two warnings, because the last failure is thrown instead of announced.
    // The double full stop is the error text's own followed by that of the log line.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Download attempt 1 for absent failed: Received an invalid response from Hugging Face.. Retrying in 0.0s.", "Download attempt 2 for absent failed: Received an invalid response from Hugging Face.. Retrying in 0.0s."}));
}

TEST_F(Downloads, ClearingEveryCache)
{
    TemporaryFolder home;
    // Both roots move into a temporary folder, as clearAllModelCaches would otherwise delete the
    // real caches of whoever runs the test. The folder is spelled ZerrantAudio below the data root
    // and zerrantaudio below the cache root.
    ScopedEnvironment data("XDG_DATA_HOME", (home.path() / "data").string());
    ScopedEnvironment cache("XDG_CACHE_HOME", (home.path() / "cache").string());
    fs::create_directories(home.path() / "data/ZerrantAudio/Models/silero-vad");
    fs::create_directories(home.path() / "cache/zerrantaudio/Models/kokoro");
    std::vector<std::string> lines;
    platform::ScopedLogSink capture([&](const platform::LogRecord& r) { lines.push_back(r.message); }, platform::LogLevel::info);
    clearAllModelCaches();
    EXPECT_FALSE(fs::exists(home.path() / "data/ZerrantAudio/Models"));
    EXPECT_FALSE(fs::exists(home.path() / "cache/zerrantaudio/Models"));
    // With nothing left to delete the call must still succeed and log its line again.
    clearAllModelCaches();
    EXPECT_EQ(lines, (std::vector<std::string>{"All model caches cleared", "All model caches cleared"}));
}

TEST_F(Downloads, AnEmptyTokenSendsNoHeader)
{
    ScopedEnvironment empty("HF_TOKEN", "");
    // This value would show up in an Authorization header if the lookup went on to the second
    // variable.
    ScopedEnvironment other("HUGGING_FACE_HUB_TOKEN", "not-consulted");
    downloadRepo(Repo::vad, models.path());
    ASSERT_GT(hub.requestCount(), 0u);
    for (const auto& request : hub.requests())
        EXPECT_FALSE(request.headers.value("Authorization")) << request.path;
}

TEST_F(Downloads, CountLinesFollowTheFetchedFilesOnly)
{
    // 23 entries in listing order: coremldata.bin, model.pt, weights/w00 … w20.
    for (int i = 0; i <= 20; ++i)
        hub.add(vadRepo, vadModel + "/weights/w" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bin", "w");
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::vector<std::string> lines;
    };
    // Counting from one, w00 is the third entry, so w07 is the tenth and w17 the twentieth. The
    // second case changes the hub's w17 for good and therefore has to come last.
    const Case cases[] = {
        {"every entry fetched", [] {}, {"Downloaded 10/23 files", "Downloaded 20/23 files", "Downloaded 23/23 files"}},
        {"the tenth present, the twentieth empty",
            [&] {
                fs::create_directories(repoFolder() / vadModel / "weights");
                std::ofstream(repoFolder() / vadModel / "weights/w07.bin") << "w";
                // An empty file is made without a transfer, and w07 is already present, so neither
                // entry that would complete a ten is fetched. The lines for 10 and 20 are then
                // left out, not moved to the next file.
                hub.add(vadRepo, vadModel + "/weights/w17.bin", "");
            },
            {"Downloaded 23/23 files"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing must come before prepare, which puts a file into this folder.
        fs::remove_all(repoFolder());
        c.prepare();
        std::vector<std::string> lines;
        {
            platform::ScopedLogSink capture([&](const platform::LogRecord& r) {
                if (r.category == "DownloadUtils" && r.message.starts_with("Downloaded ") && r.message.ends_with(" files"))
                    lines.push_back(r.message);
            },
                platform::LogLevel::info);
            downloadRepo(Repo::vad, models.path());
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(Downloads, ACancelledDownloadIsNeitherPurgedNorRetried)
{
    // The server keeps back its answer for this file, so the cancellation is certain to meet a
    // transfer under way.
    hub.holdFile(vadRepo, vadModel + "/model.pt");
    fs::create_directories(repoFolder());
    std::ofstream(repoFolder() / "sentinel") << "kept";
    platform::Task task([&] { loadModelsWithAutoRecovery(Repo::vad, {vadModel}, models.path(), platform::ComputeUnits::cpuOnly); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until the request has reached the server; the deadline turns a download that never
    // gets there into a failed assertion instead of a hang.
    while (hub.fileRequests(vadRepo, vadModel + "/model.pt") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(hub.fileRequests(vadRepo, vadModel + "/model.pt"), 1u);

    const auto cancelled = std::chrono::steady_clock::now();
    task.cancel();
    EXPECT_THROW(task.wait(), platform::CancellationError);
    // The held answer does not come by itself, so a prompt end shows that the cancellation broke
    // off the transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
    EXPECT_TRUE(fs::exists(repoFolder() / "sentinel")) << "the cache was purged";
    EXPECT_TRUE(fs::exists(repoFolder() / vadModel / "coremldata.bin"));
    // The file that was cut short leaves nothing under its final name, where a later run would
    // take it for present and keep it.
    EXPECT_FALSE(fs::exists(repoFolder() / vadModel / "model.pt"));
    EXPECT_EQ(hub.fileRequests(vadRepo, vadModel + "/coremldata.bin"), 1u);
    EXPECT_EQ(hub.fileRequests(vadRepo, vadModel + "/model.pt"), 1u);
}

TEST_F(Downloads, CancellingTheWaitBetweenAttemptsEndsTheRetries)
{
    hub.add(vadRepo, "data.json", "{}");
    hub.setFileStatus(503);
    // Set by the log sink and read by the test's loop, possibly on different threads, hence
    // atomic.
    std::atomic<bool> waiting{false};
    platform::ScopedLogSink capture([&](const platform::LogRecord& r) {
        if (r.message.starts_with("Download attempt 1 for data failed"))
            waiting = true;
    },
        platform::LogLevel::warning);
    testing::internal::CaptureStderr();
    // The 60 s pause before the second attempt is far longer than the 5 s allowed below, so the
    // test passes only if the cancellation interrupts the pause.
    platform::Task task([&] { fetchWithRetry(ModelRegistry::resolveModelURL(vadRepo, "data.json"), "data", 3, 60.0); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!waiting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(waiting);

    const auto cancelled = std::chrono::steady_clock::now();
    task.cancel();
    EXPECT_THROW(task.wait(), platform::CancellationError);
    testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
    // Still the first attempt alone: the cancellation ends the loop and does not merely shorten
    // the wait.
    EXPECT_EQ(hub.fileRequests(vadRepo, "data.json"), 1u);
}
