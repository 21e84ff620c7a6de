/*
 * Drives the first run from the chosen recording mode, folder and models to the stored settings,
 * and checks what the next launch finds. The onboarding area starts the work and finishes the run,
 * while its flow holds the choices, the progress and the error of each row, so a test acts through
 * both and reads results from the flow, the settings and the fake servers. One fixture runs real
 * downloads against loopback servers; the other uses fakes for folder, load and calendar cases.
 * Work runs in the background: tests turn the event loop until a condition holds, and wait for
 * background work before they check final state or replace a running AppState.
 */
#include "VondrelMac/tests/LocalModels/LocalModelTestSupport.h"
#include "VondrelMac/tests/State/TinyModelWhisper.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Net/ConnectionOverrides.h"
#include "Quarlek/Testing/TinyModelFolder.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Onboarding/WhisperDownloads.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/SavedModelState.h"
#include "VondrelMac/LocalModels/ModelDownloadManager.h"
#include "VondrelMac/LocalModels/MacHardwareInfo.h"
#include "VondrelMac/LocalModels/ServerBinaryInstaller.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/Sheets/SheetsArea.h"

#include <QUrl>

#include <fstream>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;
using quarlek::testsupport::TinyModelFolder;

namespace {

// Upper limit for a wait whose condition should come true much sooner; reaching it fails the
// assertion.
constexpr auto kWait = std::chrono::seconds(60);

// Ties a model's id, which the app and its settings use, to the repository and file under which
// the Hub serves it and counts its requests.
struct CatalogueFile {
    const char* id;
    const char* repo;
    const char* file;
};
const CatalogueFile kPhi{"phi-4-mini-q4", "bartowski/Phi-4-mini-instruct-GGUF", "Phi-4-mini-instruct-Q4_K_M.gguf"};
const CatalogueFile kLlama{"llama-3.1-8b-q4", "bartowski/Meta-Llama-3.1-8B-Instruct-GGUF", "Meta-Llama-3.1-8B-Instruct-Q4_K_M.gguf"};

// A first run with nothing on the computer yet: one loopback Hub holds the
// tiny Whisper model and the GGUF files, llama.cpp's release holds the fake
// server, and no recordings folder is stored.
class AppStateOnboarding : public ProgramModelsTest {
protected:
    // The order matters: the base fixture provides the settings, and the recogniser and both Hubs'
    // files must be in place before the AppState is made and started, since that is when it can
    // first look at them.
    void SetUp() override
    {
        ProgramModelsTest::SetUp();
        settings->remove("vondrel.recordingsStoragePath");
        whisper = recogniser;
        TinyModelFolder::serve(recogniser->hub, TinyModelFolder::write(scratch / "whisper", TinyModelFolder::scriptedDecoder()),
            whisperModelName(TranscriptionTier::fast, TranscriptionLanguage::english));
        // Both models are served, so a test can switch from one to the other without touching the
        // Hub again.
        for (const CatalogueFile& model : {kPhi, kLlama})
            recogniser->hub.add(model.repo, model.file, ggufFile(4 + 1'048'576));
        state = makeProgramState();
        state->settings().setTranscriptionLanguage(TranscriptionLanguage::english);
        state->startUp();
    }

    OnboardingFlow& flow() { return state->onboarding().flow(); }
    // Progress 1.0 means ended, not succeeded: a failed row also goes to 1.0, with its downloaded
    // flag still false. Tests that wait on this must check the flags or the error texts
    // afterwards.
    bool bothEnded()
    {
        return flow().transcriptionDownloadProgress() == 1.0 && flow().aiModelDownloadProgress() == 1.0;
    }

    // Declaration order counts: the recogniser's initialiser uses this folder, and members are
    // destroyed in reverse, so the AppState goes first, then this pointer to the recogniser, and
    // the folder last.
    platform::testsupport::TemporaryFolder scratch;
    // The same object is handed to the base fixture as its whisper; this pointer keeps the
    // concrete type, through which tests reach the hub and the list of loaded models.
    std::shared_ptr<TinyModelWhisper> recogniser = std::make_shared<TinyModelWhisper>(scratch / "caches");
    std::unique_ptr<AppState> state;
};

} // namespace

TEST_F(AppStateOnboarding, AFreshFirstRunPreparesBothModelsAndFinishesForGood)
{
    ASSERT_FALSE(state->onboarding().hasCompletedOnboarding());
    const fs::path chosen = scratch / "Meetings" / "Recordings";
    // Four advances lead to the set-up step, with the mode and the folder chosen on the way.
    // Neither is expected in the settings until finishOnboarding() has run.
    flow().advance();
    flow().setSelectedRecordingMode(RecordingMode::transcribeOnly);
    flow().advance();
    // The empty string is the answer for an accepted folder. It need not exist yet: nothing in
    // this test creates it.
    EXPECT_EQ(flow().chooseStorageFolder(QUrl::fromLocalFile(QString::fromStdString(chosen.string()))), "");
    // The calendar is left unconnected.
    flow().advance();
    flow().advance();
    ASSERT_EQ(flow().currentStep(), OnboardingStep::setup);

    state->onboarding().startDownloads("fast", kPhi.id);
    // Both rows show 0.05 as soon as startDownloads() returns, before the event loop has turned,
    // so the page never shows an idle row after the press.
    EXPECT_EQ(flow().transcriptionDownloadProgress(), 0.05);
    EXPECT_EQ(flow().aiModelDownloadProgress(), 0.05);
    ASSERT_TRUE(testsupport::turnEventLoopUntil(
        [&] { return flow().isTranscriptionDownloaded() && flow().isAIModelDownloaded(); }, kWait))
        << flow().transcriptionModelError().toStdString() << " / " << flow().aiModelError().toStdString();
    EXPECT_TRUE(flow().canFinish());
    // The tier and the language together name the model: fast with English gives the tiny.en one.
    // Comparing the whole list also proves that it was loaded exactly once.
    EXPECT_EQ(recogniser->loaded, std::vector<std::string>{"openai_whisper-tiny.en"});
    EXPECT_EQ(state->ai().localInferenceServer().state(), ServerState::running(kPhi.id));
    EXPECT_EQ(settings->string("vondrel.transcriptionTier"), "fast");
    // The summary choice is stored in two parts: this key says that a local model is used, the
    // next one says which.
    EXPECT_EQ(settings->string("vondrel.aiSummaryModel"), "localBest");
    EXPECT_EQ(settings->string("vondrel.selectedLocalModelID"), kPhi.id);

    // The page coming into view again keeps what is ready: nothing is loaded or started again.
    LocalModelManager& manager = state->ai().localModelManager();
    // Latched in the signal handler, because a loading state could come and go between two looks
    // at the manager and a check at the end would miss it.
    bool restarted = false;
    QObject::connect(&manager, &LocalModelManager::downloadStatesChanged,
        [&] { restarted = restarted || manager.downloadState(kPhi.id) == ModelDownloadState::loading(); });
    state->onboarding().startDownloads("fast", kPhi.id);
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return flow().isAIModelDownloaded(); }, kWait));
    EXPECT_FALSE(restarted);
    // Still one entry in the list, so the second call did not load the Whisper model again.
    EXPECT_EQ(recogniser->loaded.size(), 1u);
    EXPECT_TRUE(flow().canFinish());

    state->onboarding().finishOnboarding();
    EXPECT_TRUE(state->onboarding().hasCompletedOnboarding());
    // No alert: the folder could be made and the settings were stored.
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(settings->string("vondrel.recordingMode"), "transcribeOnly");
    EXPECT_EQ(settings->string("vondrel.recordingsStoragePath"), chosen.string());
    EXPECT_TRUE(settings->boolean("vondrel.didFinishOnboarding"));
    // The save has to be finished before the disk is looked at, or the check for the file would
    // race with the write.
    state->library().finishSavingLibrary();
    EXPECT_TRUE(fs::is_regular_file(chosen / "vondrel-data.json"));

    // The next launch starts in the main window on the model chosen here.
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    // The first AppState is gone before the second is made, so whatever the second knows must come
    // from what was stored.
    state.reset();
    auto again = makeProgramState();
    // startUp() is not called on this one: the finished flag and the active model are already
    // there once the state is made.
    EXPECT_TRUE(again->onboarding().hasCompletedOnboarding());
    EXPECT_EQ(again->ai().localModelManager().activeModelID(), kPhi.id);
}

TEST_F(AppStateOnboarding, AModelSwitchSupersedesTheStalledTransfer)
{
    // The held file keeps the first transfer open for as long as the test needs, so the switch is
    // sure to meet a transfer under way rather than one that has just ended.
    recogniser->hub.holdFile(kPhi.repo, kPhi.file);
    std::vector<std::string> errorsShown;
    // Collects an error at every change instead of reading it once at the end, since one shown
    // briefly and then cleared would otherwise go unnoticed.
    QObject::connect(&flow(), &OnboardingFlow::progressChanged, [&] {
        if (!flow().aiModelError().isEmpty())
            errorsShown.push_back(flow().aiModelError().toStdString());
    });
    LocalModelManager& manager = state->ai().localModelManager();

    state->onboarding().startDownloads("fast", kPhi.id);
    // One counted request proves that the first transfer has reached the Hub. Switching earlier
    // might replace a download that had never begun.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return recogniser->hub.fileRequests(kPhi.repo, kPhi.file) == 1; }, kWait));
    state->onboarding().startDownloads("fast", kLlama.id);
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return bothEnded(); }, kWait));
    // Rows that have ended are not enough: the cancelled transfer may still be winding up, and a
    // late error or state change from it has to land before the checks below.
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));

    EXPECT_TRUE(flow().isAIModelDownloaded());
    EXPECT_TRUE(flow().isTranscriptionDownloaded());
    EXPECT_EQ(errorsShown, std::vector<std::string>{}) << "the superseded choice reports nothing";
    // The choice is kept in three places, the settings, the manager and the saved model state on
    // disk, and all must name the second model, or a restart could bring back the first.
    EXPECT_EQ(settings->string("vondrel.selectedLocalModelID"), kLlama.id);
    EXPECT_EQ(manager.activeModelID(), kLlama.id);
    EXPECT_EQ(SavedModelState::read()->activeID, kLlama.id);
    EXPECT_EQ(state->ai().localInferenceServer().state(), ServerState::running(kLlama.id));
    // The cancelled model goes back to not downloaded, as if it had never been asked for, rather
    // than staying as a failure.
    EXPECT_EQ(manager.downloadState(kPhi.id), ModelDownloadState::notDownloaded());
    EXPECT_FALSE(manager.downloadManager().activeDownloads().contains(kPhi.id)) << "the first transfer is cancelled";
    EXPECT_FALSE(ModelDownloadManager::isDownloaded(kPhi.id));
    EXPECT_EQ(recogniser->loaded.size(), 1u) << "the same Whisper model is not loaded again";
}

TEST_F(AppStateOnboarding, WithTheHubRefusedBothRowsFailAndRetryStartsThemAgain)
{
    // Both kinds of answer are refused, because the rows fail through different requests: the
    // Whisper row is checked against the listings under /api/models/, the summary row against
    // requests for its file.
    recogniser->hub.setListingStatus(503);
    recogniser->hub.setFileStatus(503);
    flow().setCurrentStep(OnboardingStep::setup);
    // One attempt from press to failure, run three times below. The checks straight after
    // startDownloads() prove that an earlier attempt's errors are cleared and its progress drops
    // from 1.0 back to 0.05; without that reset, bothEnded() would be true at once on a retry.
    const auto failBoth = [&] {
        state->onboarding().startDownloads("fast", kPhi.id);
        EXPECT_EQ(flow().transcriptionModelError(), "");
        EXPECT_EQ(flow().aiModelError(), "");
        EXPECT_EQ(flow().transcriptionDownloadProgress(), 0.05);
        EXPECT_EQ(flow().aiModelDownloadProgress(), 0.05);
        EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return bothEnded(); }, kWait));
        EXPECT_FALSE(flow().isTranscriptionDownloaded());
        EXPECT_FALSE(flow().isAIModelDownloaded());
        EXPECT_FALSE(flow().canFinish());
    };

    failBoth();
    // Kept to compare with the retry, which must end in the same words.
    const QString whisperError = flow().transcriptionModelError();
    EXPECT_TRUE(whisperError.startsWith("The transcription model could not be loaded: ")) << whisperError.toStdString();
    // Then where the files come from and go, for placing them by hand.
    const QString placement = QString::fromStdString(*WhisperDownloads::placement("openai_whisper-tiny.en"));
    EXPECT_TRUE(whisperError.endsWith("status 503 for openai/whisper-tiny.en. " + placement)) << whisperError.toStdString();
    EXPECT_TRUE(placement.startsWith("Its files come from openai/whisper-tiny.en on the Hugging Face Hub")) << placement.toStdString();
    EXPECT_TRUE(flow().aiModelError().startsWith("Phi-4 Mini could not be downloaded: ")) << flow().aiModelError().toStdString();
    EXPECT_TRUE(flow().aiModelError().contains("503")) << flow().aiModelError().toStdString();
    // Counts before the retry. The later checks ask only for more than these, so they do not
    // depend on how many requests one attempt makes.
    const size_t listings = recogniser->hub.requestsFor("/api/models/");
    const size_t files = recogniser->hub.fileRequests(kPhi.repo, kPhi.file);

    // Retry asks the Hub again for both.
    failBoth();
    EXPECT_GT(recogniser->hub.requestsFor("/api/models/"), listings);
    EXPECT_GT(recogniser->hub.fileRequests(kPhi.repo, kPhi.file), files);
    EXPECT_EQ(flow().transcriptionModelError(), whisperError);

    // Offline, both rows say why without asking the Hub.
    NetworkInterceptor::registerInterceptor();
    state->settings().setOfflineMode(true);
    // An unchanged total means that no request of any kind reached the Hub, which is stricter than
    // comparing listings and files apart.
    const size_t offlineFrom = recogniser->hub.requestCount();
    failBoth();
    EXPECT_EQ(flow().transcriptionModelError().toStdString(),
        "Offline mode is on, so the transcription model can't be downloaded. " + *WhisperDownloads::placement("openai_whisper-tiny.en"));
    EXPECT_EQ(flow().aiModelError(), "Offline mode is on, so Phi-4 Mini can't be downloaded.");
    EXPECT_EQ(recogniser->hub.requestCount(), offlineFrom);
    // The interceptor's flag is the process's: later tests start online.
    state->settings().setOfflineMode(false);

    // Finishing anyway finishes.
    flow().setSelectedStorageURL(scratch / "Recordings");
    state->onboarding().finishOnboarding();
    EXPECT_TRUE(state->onboarding().hasCompletedOnboarding());
    EXPECT_TRUE(settings->boolean("vondrel.didFinishOnboarding"));
}

TEST_F(AppStateOnboarding, WithoutANetworkBothRowsSayNetworkErrorAndTheSetUpFailsUntilRetryReachesTheHub)
{
    // huggingface.co is unrouted, and unrouted hosts cannot be connected to.
    platform::ConnectionOverrides::removeRoute("huggingface.co", 443);
    flow().setCurrentStep(OnboardingStep::setup);
    state->onboarding().startDownloads("fast", kPhi.id);
    // Failure is a verdict on an ended attempt: it is not reported while the rows are still at
    // work.
    EXPECT_FALSE(flow().setupFailed()) << "still under way";
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return bothEnded(); }, kWait));

    const std::string whisperError = flow().transcriptionModelError().toStdString();
    const std::string modelError = flow().aiModelError().toStdString();
    // The shared parts of both messages. Each reads: the row's own opening, this cause, then the
    // advice; the Whisper row alone adds after it where its files can be placed by hand.
    const std::string connect = "Could not connect to the server.";
    const std::string advice = " Check the internet connection, then press Retry.";
    EXPECT_TRUE(whisperError.starts_with("The transcription model could not be downloaded because of a network error: " + connect))
        << whisperError;
    EXPECT_TRUE(whisperError.ends_with(advice + " " + *WhisperDownloads::placement("openai_whisper-tiny.en"))) << whisperError;
    EXPECT_EQ(whisperError.find("Model not found"), std::string::npos) << "the cause, not the recogniser's guess";
    EXPECT_TRUE(modelError.starts_with("Phi-4 Mini could not be downloaded because of a network error: " + connect)) << modelError;
    EXPECT_TRUE(modelError.ends_with(advice)) << modelError;
    EXPECT_TRUE(flow().setupFailed());
    EXPECT_EQ(flow().setupFailureAdvice(),
        "Retry tries both downloads again. Finish anyway opens Vondrel without the models: the transcription model is "
        "downloaded before your first transcription, and summaries wait until you download a model in the Model Hub or "
        "choose a cloud model in Settings.");

    // Retry with the Hub back: the set-up is no longer failed while it runs, and then ready.
    recogniser->hub.server.routeHost("huggingface.co");
    // The same call serves as Retry. The failed state has to be gone as soon as it returns, before
    // any new result has come in.
    state->onboarding().startDownloads("fast", kPhi.id);
    EXPECT_FALSE(flow().setupFailed());
    EXPECT_FALSE(flow().downloadFailed());
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return flow().modelsReady(); }, kWait))
        << flow().transcriptionModelError().toStdString() << " / " << flow().aiModelError().toStdString();
    EXPECT_FALSE(flow().setupFailed());
    EXPECT_EQ(flow().setupFailureAdvice(), "");
}

// Without an inference engine and without the digest that would let one be
// installed, no model can start: the first run says on the model's row what
// to install before anything is downloaded, nothing is saved to start at
// the next launch, and a home that chose "Finish anyway" sees no alert in
// three restarts. A model saved active by an earlier run whose engine went
// since is tried once at the next start, quietly: its row and the notice say
// why, and the start after does not try it again.
TEST_F(AppStateOnboarding, WithoutTheEngineTheFirstRunSaysWhatToInstallAndNoStartAlerts)
{
    // The key depends on the processor, so it is worked out for the machine the test runs on; a
    // fixed name would leave the digest in place on another one.
    settings->remove(ServerBinaryInstaller::digestKey(ServerBinaryInstaller::processorName(MacHardwareInfo::machine())));
    const std::string sentence = LocalInferenceServer::engineMissingSentence;
    // What the computer holds before the row's first launch: nothing, the model file alone, or the
    // file together with a saved state that names it active and a finished first run.
    enum class Home { fresh, modelOnDisk, savedActiveByAnEarlierRun };
    struct Row {
        const char* name;
        Home home;
        // The summary row's words; empty: the first run is not this row's.
        std::string told;
        // The notice of each restart.
        std::vector<std::string> notices;
    };
    // Each notices list stands for three restarts in order, and an empty string means that no
    // notice is shown. In the last row only the first restart speaks, since the failed start is
    // not repeated.
    const Row rows[] = {
        {"a fresh home", Home::fresh, "Phi-4 Mini can't run on this computer yet, so it was not downloaded. " + sentence,
            {"", "", ""}},
        {"the model on disk from an earlier try", Home::modelOnDisk,
            "Phi-4 Mini can't start on this computer yet. " + sentence, {"", "", ""}},
        {"a model saved active, its engine gone since", Home::savedActiveByAnEarlierRun, "",
            {"Phi-4 Mini couldn't start: the Model Hub says why.", "", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one settings store and one models folder, so the files, saved state and
        // finished flag of the row before are cleared first.
        fs::remove_all(ModelDownloadManager::modelsDirectory() / kPhi.id);
        fs::remove(SavedModelState::fileURL());
        settings->remove("vondrel.didFinishOnboarding");
        if (row.home != Home::fresh) {
            fs::create_directories(ModelDownloadManager::modelsDirectory() / kPhi.id);
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before any AppState looks for it. Its contents are made just like those
            // the Hub serves.
            std::ofstream(ModelDownloadManager::modelsDirectory() / kPhi.id / kPhi.file) << ggufFile(4 + 1'048'576);
        }
        if (row.home == Home::savedActiveByAnEarlierRun) {
            // Writes down what an earlier run would have left, instead of running one: without an
            // engine here, no run could get the model active.
            SavedModelState saved;
            saved.downloadedIDs = {kPhi.id};
            saved.activeID = kPhi.id;
            saved.write();
            settings->setBoolean("vondrel.didFinishOnboarding", true);
            settings->setString("vondrel.aiSummaryModel", "localBest");
        } else {
            state.reset();
            // A new AppState is needed even for the first row: the one from SetUp was started
            // while the digest was still stored.
            state = makeProgramState();
            state->startUp();
            flow().setCurrentStep(OnboardingStep::setup);
            state->onboarding().startDownloads("fast", kPhi.id);
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return bothEnded(); }, kWait));
            ASSERT_TRUE(state->waitForBackgroundWork(kWait));
            EXPECT_EQ(flow().aiModelError().toStdString(), row.told);
            // The Hub's counter is not reset between rows, so zero here covers the rows before as
            // well. The release host is held to the same.
            EXPECT_EQ(recogniser->hub.fileRequests(kPhi.repo, kPhi.file), 0u) << "nothing downloaded for nothing";
            EXPECT_EQ(releaseHost.server.requestCount(), 0u);
            EXPECT_TRUE(flow().setupFailed());
            flow().setSelectedStorageURL(scratch / "Recordings");
            state->onboarding().finishOnboarding();
            EXPECT_EQ(state->sheets().alertMessage(), std::nullopt) << "the row told it";
            ASSERT_TRUE(state->waitForBackgroundWork(kWait));
        }
        // Each pass is a full restart on the same stored files and settings, so it sees what the
        // pass before left behind.
        for (const std::string& notice : row.notices) {
            state.reset();
            state = makeProgramState();
            state->startUp();
            ASSERT_TRUE(state->waitForBackgroundWork(kWait));
            EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
            EXPECT_EQ(state->sheets().noticeText(), notice);
            EXPECT_EQ(state->ai().localInferenceServer().state().kind, ServerState::Kind::stopped);
            // Only the start that tried the model has a reason to show: the notice points to the
            // Model Hub, and the failure on the model's row there must name the missing program.
            if (!notice.empty()) {
                const auto failure = state->ai().localModelManager().downloadFailure(kPhi.id);
                ASSERT_TRUE(failure) << "its row says why";
                EXPECT_NE(failure->find("llama-server"), std::string::npos) << *failure;
            }
        }
    }
}

// The onboarding area over the fixture's fakes.
class FirstRunOverFakes : public AppStateTest {};

TEST_F(FirstRunOverFakes, AFolderThatCannotBeMadeIsReportedAndTheFirstRunStays)
{
    auto state = makeState();
    OnboardingFlow& flow = state->onboarding().flow();
    // A plain file stands where a parent folder is needed, so creating Recordings beneath it fails
    // with the system's "Not a directory", the reason quoted in the alert.
    platform::writeFileAtomically(folder / "plain-file", "not a folder");
    // The fixture has to have a path stored already, as value() throws on an empty optional; the
    // path is compared after the failed finish.
    const fs::path previous = settings->string("vondrel.recordingsStoragePath").value();
    flow.setSelectedRecordingMode(RecordingMode::transcribeOnly);
    flow.setSelectedStorageURL(folder / "plain-file" / "Recordings");

    state->onboarding().finishOnboarding();
    ASSERT_TRUE(state->sheets().alertMessage());
    EXPECT_EQ(*state->sheets().alertMessage(),
        "Vondrel can't save recordings in this folder: Not a directory\n" + (folder / "plain-file" / "Recordings").string());
    // A failed finish must change nothing: the finished flag is absent, the old path stays, and
    // the mode chosen above is not stored either. Otherwise the app would be left with half of the
    // new choices.
    EXPECT_FALSE(state->onboarding().hasCompletedOnboarding());
    EXPECT_FALSE(settings->contains("vondrel.didFinishOnboarding"));
    EXPECT_EQ(settings->string("vondrel.recordingsStoragePath"), previous.string());
    EXPECT_NE(settings->string("vondrel.recordingMode"), "transcribeOnly");

    // The same flow is used again, so the failure left it usable. The folder does not exist
    // beforehand; finishing creates it.
    flow.setSelectedStorageURL(folder / "Chosen");
    state->onboarding().finishOnboarding();
    EXPECT_TRUE(state->onboarding().hasCompletedOnboarding());
    EXPECT_TRUE(fs::is_directory(folder / "Chosen"));
}

namespace {

// Holds every load until released; a load whose task is cancelled meanwhile ends there.
class HeldWhisper : public FakeWhisper {
public:
    // Notes the name in started at once, but it reaches loaded only through the base class after
    // release. The difference between the two lists shows which loads were cut short.
    void loadModel(const std::string& modelName) override
    {
        {
            // Held only for the push: keeping the lock through the wait below would block
            // startedSoFar() on the test's side.
            std::lock_guard lock(mutex);
            started.push_back(modelName);
        }
        // Waits in slices of 2 ms and looks for cancellation between them. One long wait would not
        // notice a cancelled task, and the load that follows it could not begin.
        while (!release.waitFor(std::chrono::milliseconds(2)))
            platform::checkCancellation();
        FakeWhisper::loadModel(modelName);
    }
    // Returns a copy taken under the lock, since a load may append while the test is reading.
    std::vector<std::string> startedSoFar()
    {
        std::lock_guard lock(mutex);
        return started;
    }
    std::vector<std::string> started;
    // Used as a gate rather than to cancel anything: cancel() opens it, and it stays open for
    // later loads.
    platform::CancellationToken release;
};

} // namespace

TEST_F(FirstRunOverFakes, AnotherTiersModelSupersedesTheLoadUnderWay)
{
    const auto held = std::make_shared<HeldWhisper>();
    whisper = held;
    auto state = makeState();
    state->settings().setTranscriptionLanguage(TranscriptionLanguage::english);
    OnboardingFlow& flow = state->onboarding().flow();

    // The summary model's id plays no part in the checks; it is the same in both calls, so only
    // the tier changes.
    state->onboarding().startDownloads("fast", "some-model");
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return held->startedSoFar().size() == 1; }));
    state->onboarding().startDownloads("balanced", "some-model");
    // The gate is still shut here, so the first load cannot have completed; only its cancellation
    // lets the second one begin.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return held->startedSoFar().size() == 2; }))
        << "the second load starts once the first has ended";
    // The row belongs to the second load now: the end of the first must neither finish it nor mark
    // it downloaded.
    EXPECT_EQ(flow.transcriptionDownloadProgress(), 0.05);
    EXPECT_FALSE(flow.isTranscriptionDownloaded());

    // Opens the gate for the load still waiting. Only the balanced tier's model, small.en, gets
    // through to loaded.
    held->release.cancel();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_EQ(held->loaded, std::vector<std::string>{"openai_whisper-small.en"}) << "the first load was cancelled";
    EXPECT_TRUE(flow.isTranscriptionDownloaded());
    EXPECT_EQ(flow.transcriptionModelError(), "");
    EXPECT_EQ(settings->string("vondrel.transcriptionTier"), "balanced");
}

// Calendars are the .ics files of the calendars folder: one file, or one
// folder of event files, per calendar. The calendar step says where that
// folder is and, once connected, how many it found.
TEST_F(FirstRunOverFakes, TheCalendarStepCountsTheCalendarsOfTheFolderOnceConnected)
{
    const fs::path calendars = folder / "Calendars";
    settings->setString("vondrel.calendarsFolder", calendars.string());
    auto state = makeState();
    OnboardingFlow& flow = state->onboarding().flow();
    EXPECT_EQ(flow.calendarsFolderDisplay().toStdString(), calendars.string());
    // -1 stands for not counted yet, which differs from 0, a count that found nothing.
    EXPECT_EQ(flow.calendarsFound(), -1);

    flow.countCalendars();
    // Waiting for the work to end gives a wrong count time to arrive; checking at once would pass
    // even if the folder were read.
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(flow.calendarsFound(), -1) << "nothing is read before access is given";

    bool answered = false;
    flow.requestCalendarAccess([&] { answered = true; });
    // Giving access also sets off the count, as countCalendars() is not called again here. The
    // answer and the count are both awaited because they need not come together.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return answered && flow.calendarsFound() == 0; }, kWait));
    EXPECT_TRUE(flow.calendarAuthorized());

    const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vondrel tests//EN\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    // Of these three files two make a calendar each: work.ics by itself and the synced folder
    // through its event file. The text file adds nothing, so the count goes from 0 to 2.
    platform::writeFileAtomically(calendars / "work.ics", calendar);
    platform::writeFileAtomically(calendars / "synced" / "event-1.ics", calendar);
    platform::writeFileAtomically(calendars / "notes.txt", "not a calendar");
    // The step coming into view counts again.
    flow.countCalendars();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return flow.calendarsFound() == 2; }, kWait)) << flow.calendarsFound();
}
