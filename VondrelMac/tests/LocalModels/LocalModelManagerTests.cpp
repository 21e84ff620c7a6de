/*
 * Drives a LocalModelManager through start, download, activation, deletion, comparison, hardware
 * refresh and the forms its screens read, checking after the steps what it reports, logs and
 * saves. A test starts from an empty data folder; what should be found on disk is put there before
 * the manager is made, because the manager compares the state file with the model folders at its
 * start. Hardware and free disk space come from functions given in the options, and the Hub is
 * played by loopback servers. Refusals and state changes show at once, while the outcome of a
 * transfer arrives through the Qt event loop, so tests turn the loop until the awaited state
 * appears.
 */
#include "VondrelMac/tests/LocalModels/LocalModelTestSupport.h"

#include "VondrelCore/Notifications/NotificationCenter.h"
#include "VondrelMac/LocalModels/HuggingFaceAPIError.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/LocalModels/SavedModelState.h"

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;
using Kind = ModelDownloadState::Kind;

namespace {

// Free space is given in binary gigabytes: 10 * kGiB is 10,737,418,240 bytes, which the manager's
// messages call 10 GB.
constexpr uint64_t kGiB = uint64_t(1) << 30;

// Shared ground for the tests. The members are constructed before the test body runs, so a manager
// made there already sees the empty data folder, and as a local of the body it is gone before the
// members its callbacks point to.
class ModelManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Turning the event loop needs an application object, so it comes before anything else.
        vondrel::testsupport::application<QApplication>();
        // The notification centre is shared by the whole process. Using receiver as the
        // connection's context ends the connection with the fixture, so no later test calls into a
        // destroyed one.
        QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, &receiver,
            [this](const QString& name, const QVariantMap& userInfo) {
                if (name == "Vondrel.modelActivationRequested")
                    activations.push_back(userInfo);
            });
    }

    // The free-space function reads freeBytes at the time of the call, so a test can change the
    // room on the disk after the manager exists.
    std::unique_ptr<LocalModelManager> makeManager()
    {
        LocalModelManager::Options options;
        options.detectHardware = [] { return MacHardwareInfo{"Test CPU", 32, 500, 16}; };
        options.freeDiskBytes = [this](const fs::path& folder) {
            askedFreeSpaceOf.push_back(folder);
            return freeBytes;
        };
        return std::make_unique<LocalModelManager>(options);
    }

    // A GGUF file in the model's folder.
    static void putModelFile(const std::string& modelID)
    {
        platform::writeFileAtomically(ModelDownloadManager::modelsDirectory() / modelID / "model.gguf", std::string_view("GGUF"));
    }

    // Reads the state file back with its ids sorted, so expected lists have to be in alphabetical
    // order. A missing or unreadable file fails the test through EXPECT_TRUE, since the ASSERT
    // macros can't be used in a function that returns a value.
    static SavedModelState savedState()
    {
        auto saved = SavedModelState::read();
        EXPECT_TRUE(saved);
        if (!saved)
            return {};
        std::sort(saved->downloadedIDs.begin(), saved->downloadedIDs.end());
        return *saved;
    }

    FreshDataFolder data;
    LogLines log;
    // No value means the free space could not be read, which the manager counts as 0 GB.
    std::optional<uint64_t> freeBytes = 500 * kGiB;
    // Grows by one with each question about free space, so it also shows which downloads were
    // turned away before the disk was looked at.
    std::vector<fs::path> askedFreeSpaceOf;
    QObject receiver;
    std::vector<QVariantMap> activations;
};

} // namespace

TEST_F(ModelManagerTest, StartRestoresTheStateFileCheckedAgainstTheDisk)
{
    // One start of the manager: what lies on disk before it, and what it must report and write
    // back after it.
    struct Case {
        const char* name;
        // No value means that there is no state file at all, as opposed to one with unusable text.
        std::optional<std::string> stateFile;
        std::vector<std::string> filesOnDisk;
        std::map<std::string, ModelDownloadState> states;
        std::optional<std::string> active;
        // Compared with the file's exact text too, so the ids stand in the order the manager
        // writes them, which is sorted: "phi-4-q4","llama-3.1-8b-q4" goes in and
        // "llama-3.1-8b-q4","phi-4-q4" comes out.
        SavedModelState written;
    };
    const auto downloaded = ModelDownloadState::downloaded();
    const auto notDownloaded = ModelDownloadState::notDownloaded();
    // The disk decides for catalogue models: a listed id without a file becomes not downloaded,
    // and an unlisted one with a file becomes downloaded. The active id survives only if its model
    // is still downloaded. A single id of the wrong type voids the whole list: with ["phi-4-q4",7]
    // not even phi-4-q4 gets a state.
    const Case cases[] = {
        {"first start", std::nullopt, {}, {}, std::nullopt, {{}, std::nullopt}},
        {"active id not among the downloaded", R"({"downloadedIDs":["phi-4-mini-q4"],"activeID":"mistral-7b-q4"})",
            {"phi-4-mini-q4"}, {{"phi-4-mini-q4", downloaded}}, std::nullopt, {{"phi-4-mini-q4"}, std::nullopt}},
        {"active model removed while closed", R"({"downloadedIDs":["phi-4-q4"],"activeID":"phi-4-q4"})", {},
            {{"phi-4-q4", notDownloaded}}, std::nullopt, {{}, std::nullopt}},
        {"model file appeared while closed", std::nullopt, {"gemma-2-9b-q4"}, {{"gemma-2-9b-q4", downloaded}}, std::nullopt,
            {{"gemma-2-9b-q4"}, std::nullopt}},
        {"active model comes back active", R"({"downloadedIDs":["phi-4-q4","llama-3.1-8b-q4"],"activeID":"phi-4-q4","more":1})",
            {"phi-4-q4", "llama-3.1-8b-q4"}, {{"phi-4-q4", ModelDownloadState::active()}, {"llama-3.1-8b-q4", downloaded}},
            "phi-4-q4", {{"llama-3.1-8b-q4", "phi-4-q4"}, "phi-4-q4"}},
        {"cloud entry has no file", R"({"downloadedIDs":["claude-sonnet"],"activeID":"claude-sonnet"})", {},
            {{"claude-sonnet", notDownloaded}}, std::nullopt, {{}, std::nullopt}},
        {"ids outside the catalogue are kept", R"({"downloadedIDs":["custom-model"]})", {}, {{"custom-model", downloaded}},
            std::nullopt, {{"custom-model"}, std::nullopt}},
        {"undecodable file", "{corrupt", {"phi-4-mini-q4"}, {{"phi-4-mini-q4", downloaded}}, std::nullopt,
            {{"phi-4-mini-q4"}, std::nullopt}},
        {"no downloaded ids", R"({"activeID":"phi-4-q4"})", {"phi-4-q4"}, {{"phi-4-q4", downloaded}}, std::nullopt,
            {{"phi-4-q4"}, std::nullopt}},
        {"an id that is no text", R"({"downloadedIDs":["phi-4-q4",7]})", {}, {}, std::nullopt, {{}, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, or the model files and the state file of one case would be found
        // by the next.
        FreshDataFolder fresh;
        if (c.stateFile)
            platform::writeFileAtomically(SavedModelState::fileURL(), *c.stateFile);
        for (const auto& id : c.filesOnDisk)
            putModelFile(id);
        // Has to follow the writes above, as the comparison with the disk happens while the
        // manager is made.
        auto manager = makeManager();
        EXPECT_EQ(manager->downloadStates(), c.states);
        EXPECT_EQ(manager->activeModelID(), c.active);
        EXPECT_EQ(savedState(), c.written) << "written at every start";
        // Compact, and without an "activeID" key when there is no active model.
        EXPECT_EQ(platform::readFile(SavedModelState::fileURL()), platform::writeJson(c.written.toJson()));
    }
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((SavedModelState{{"a"}, std::nullopt}.toJson().dump()), R"({"downloadedIDs":["a"]})");
}

TEST_F(ModelManagerTest, DownloadsAreRefusedOfflineAndWithoutRoomWithALogLine)
{
    auto manager = makeManager();
    EXPECT_EQ(manager->hardwareInfo(), (MacHardwareInfo{"Test CPU", 32, 500, 16}));
    // The offline check comes before the disk check: this refusal adds nothing to
    // askedFreeSpaceOf.
    manager->setIsOfflineMode(true);
    manager->downloadModel("phi-4-q4");
    manager->setIsOfflineMode(false);
    // Right on the limit: Phi-4 needs 8.5 GB and 2 GB to spare, 10.5 in all, and 10.5 free is
    // still refused. The log line gives the free space without its fraction, as 10GB.
    freeBytes = 10 * kGiB + kGiB / 2;
    manager->downloadModel("phi-4-q4");
    // An id outside the catalogue is passed over without a log line, a state or a look at the
    // disk.
    manager->downloadModel("no-such-model");
    freeBytes.reset();
    manager->downloadModel("phi-4-mini-q4");

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Vondrel: Offline mode — blocking model download for Phi-4.", "Vondrel: Not enough disk space for Phi-4. Need 8.5GB, have 10GB", "Vondrel: Not enough disk space for Phi-4 Mini. Need 2.5GB, have 0GB"}));
    EXPECT_TRUE(manager->downloadStates().empty()) << "refusals leave the states as they were";
    // Four downloads were asked for but only two got as far as the disk: Phi-4 once back online,
    // and Phi-4 Mini.
    EXPECT_EQ(askedFreeSpaceOf, (std::vector<fs::path>{ModelDownloadManager::modelsDirectory(), ModelDownloadManager::modelsDirectory()}))
        << "read on the models folder when each download starts";
    EXPECT_TRUE(manager->downloadManager().activeDownloads().empty());

    HubStandIn hub;
    freeBytes = 10 * kGiB;
    manager->downloadModel("llama-3.1-8b-q4");
    // The state is set within downloadModel itself. The event loop has not turned yet, so no
    // answer from the Hub can have changed it before the cancel.
    EXPECT_EQ(manager->downloadState("llama-3.1-8b-q4"), ModelDownloadState::downloading(0)) << "4.9 GB and 2 GB to spare fit in 10 GB";
    manager->cancelDownload("llama-3.1-8b-q4");
    EXPECT_EQ(manager->downloadState("llama-3.1-8b-q4"), ModelDownloadState::notDownloaded());
}

TEST_F(ModelManagerTest, DownloadsAreFollowedIntoTheStatesAndTheStateFile)
{
    // Declared before the manager so that it is destroyed after it, and a transfer doesn't lose
    // its server midway.
    HubStandIn hub;
    const std::string repo = "bartowski/Phi-4-mini-instruct-GGUF";
    hub.serveFile(repo, "Phi-4-mini-instruct-Q4_K_M.gguf", {ggufFile(1'200'000)});
    auto manager = makeManager();
    std::vector<ModelDownloadState> seen;
    // A model without an entry is recorded as not downloaded, so a signal sent too early would
    // show up as a wrong first element.
    QObject::connect(manager.get(), &LocalModelManager::downloadStatesChanged,
        [&] { seen.push_back(manager->downloadState("phi-4-mini-q4").value_or(ModelDownloadState::notDownloaded())); });
    manager->downloadModel("phi-4-mini-q4");
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return manager->downloadState("phi-4-mini-q4") == ModelDownloadState::downloaded(); }));

    // Stops the test before front() and back() could be called on an empty list. How many progress
    // steps lie between them depends on timing, so only the two ends are checked.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), ModelDownloadState::downloading(0));
    EXPECT_EQ(seen.back(), ModelDownloadState::downloaded());
    EXPECT_EQ(savedState(), (SavedModelState{{"phi-4-mini-q4"}, std::nullopt}));
    EXPECT_TRUE(ModelDownloadManager::isDownloaded("phi-4-mini-q4"));

    // Only the download manager's own signal reports a finished file: a
    // notice of that name on the notification bus changes nothing.
    NotificationCenter::defaultCenter().post("Vondrel.modelDownloadCompleted", {{"modelID", "gemma-2-9b-q4"}});
    EXPECT_EQ(manager->downloadStates().size(), 1u);
    putModelFile("gemma-2-9b-q4");
    // Plays the download manager's part by sending its signal directly. The new state is there
    // when emit returns, without a turn of the event loop.
    emit manager->downloadManager().downloadCompleted("gemma-2-9b-q4", ModelDownloadManager::modelsDirectory() / "gemma-2-9b-q4" / "model.gguf");
    EXPECT_EQ(manager->downloadState("gemma-2-9b-q4"), ModelDownloadState::downloaded());
    EXPECT_EQ(savedState(), (SavedModelState{{"gemma-2-9b-q4", "phi-4-mini-q4"}, std::nullopt}));
}

TEST_F(ModelManagerTest, AFailedDownloadIsLoggedOnceAndLeavesTheModelNotDownloaded)
{
    HubStandIn hub;
    // The fields are content, suggested name and status; with 404 the Hub answers itself and
    // doesn't redirect to the CDN.
    hub.serveFile("bartowski/Phi-4-mini-instruct-GGUF", "Phi-4-mini-instruct-Q4_K_M.gguf", {"", std::nullopt, 404});
    hub.serveFile("bartowski/gemma-2-9b-it-GGUF", "gemma-2-9b-it-Q4_K_M.gguf", {ggufFile(1'000'000)});
    auto manager = makeManager();
    manager->downloadModel("phi-4-mini-q4");
    // Can't be met too early: downloadModel has already moved the state to downloading, so only
    // the failure brings it to not downloaded.
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return manager->downloadState("phi-4-mini-q4") == ModelDownloadState::notDownloaded(); }));
    // Another model's progress publishes the failed record again.
    manager->downloadModel("gemma-2-9b-q4");
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return manager->downloadState("gemma-2-9b-q4") == ModelDownloadState::downloaded(); }));

    // The whole log is compared, so a second line for the failed record published again would fail
    // here.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Vondrel: Download failed for phi-4-mini-q4: Server returned HTTP 404. "
                                                    "The file may have been removed or the URL may be invalid."});
    EXPECT_EQ(manager->downloadState("phi-4-mini-q4"), ModelDownloadState::notDownloaded());
    EXPECT_EQ(savedState(), (SavedModelState{{"gemma-2-9b-q4"}, std::nullopt})) << "failures are not written";
}

// Every download that ends without its file keeps, for the screens, why:
// refusals here, answers of the Hub and failures to reach it, each named for
// the model. Starting it again, cancelling or deleting it forgets the reason.
TEST_F(ModelManagerTest, ARefusedOrFailedDownloadKeepsItsReasonUntilTheModelIsStartedAgain)
{
    HubStandIn hub;
    hub.serveFile("bartowski/Phi-4-mini-instruct-GGUF", "Phi-4-mini-instruct-Q4_K_M.gguf", {"", std::nullopt, 404});
    hub.serveFile("bartowski/gemma-2-9b-it-GGUF", "gemma-2-9b-it-Q4_K_M.gguf", {ggufFile(1'000'000)});
    auto manager = makeManager();
    // A repository the Hub does not know.
    auto catalog = manager->catalog();
    // Refers to an element of the local copy, which is never resized, so the id stays usable after
    // the copy is handed to setCatalog.
    const LocalModel& gone = catalog[2];
    // The changes below go by position, so the test stops if the catalogue's order is no longer
    // the expected one.
    ASSERT_EQ(gone.id, "llama-3.1-8b-q4");
    catalog[2].huggingFaceFilename.reset();
    catalog[2].huggingFaceRepo = "bartowski/gone";
    manager->setCatalog(catalog);
    int announced = 0;
    QObject::connect(manager.get(), &LocalModelManager::downloadFailuresChanged, [&] { ++announced; });
    const auto failure = [&](const std::string& id) { return manager->downloadFailure(id).value_or(""); };

    manager->setIsOfflineMode(true);
    manager->downloadModel("phi-4-q4");
    manager->setIsOfflineMode(false);
    EXPECT_EQ(failure("phi-4-q4"), "Offline mode is on, so Phi-4 can't be downloaded.");
    // 8.5 and 2 make 10.5, more than the 10 free, so the disk refusal takes the place of the
    // offline reason for the same model.
    freeBytes = 10 * kGiB;
    manager->downloadModel("phi-4-q4");
    EXPECT_EQ(failure("phi-4-q4"), "Not enough disk space for Phi-4: it needs 8.5 GB and 2 GB to spare, and 10 GB are free.");
    freeBytes = 500 * kGiB;

    manager->downloadModel("phi-4-mini-q4");
    manager->downloadModel(gone.id);
    // The two failures can arrive in either order, so the wait is for both.
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return manager->downloadFailure("phi-4-mini-q4") && manager->downloadFailure(gone.id); }));
    EXPECT_EQ(failure("phi-4-mini-q4"),
        "Phi-4 Mini could not be downloaded: Server returned HTTP 404. The file may have been removed or the URL may be invalid.");
    EXPECT_EQ(failure(gone.id), "Llama 3.1 8B could not be downloaded: " + std::string(HuggingFaceAPIError::modelNotFound("bartowski/gone").what()));

    // A transfer from a host where nothing answers.
    const std::string unreachable = "mistral-7b-q4";
    // Goes past downloadModel and its checks, straight to the download manager. The manager still
    // records the failure, as it follows the download manager's records and not just its own
    // calls.
    manager->downloadManager().startDownload(unreachable, "http://127.0.0.1:1/model.gguf");
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return manager->downloadFailure(unreachable).has_value(); }));
    // Only the beginning and the end of the text are fixed; what the network layer puts between
    // them is left open.
    EXPECT_TRUE(failure(unreachable).starts_with(std::string("Mistral 7B v0.3 could not be downloaded because of a network error: Could not connect to the server.")))
        << failure(unreachable);
    EXPECT_TRUE(failure(unreachable).ends_with(" Check the internet connection, then press Retry.")) << failure(unreachable);
    EXPECT_EQ(manager->downloadFailuresMap().value(QString::fromStdString(unreachable)).toString().toStdString(), failure(unreachable));
    // Five reasons were recorded by now: offline, no room, HTTP 404, unknown repository and no
    // connection. Clearing a reason may be announced as well, so five is the least.
    EXPECT_GE(announced, 5);

    // Another model's progress publishes the failed records again; they say nothing new.
    manager->downloadModel("gemma-2-9b-q4");
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return manager->downloadState("gemma-2-9b-q4") == ModelDownloadState::downloaded(); }));
    EXPECT_FALSE(manager->downloadFailure("gemma-2-9b-q4"));

    // A new start forgets the reason while it runs, and so do cancel and delete.
    hub.serveFile("bartowski/Phi-4-mini-instruct-GGUF", "Phi-4-mini-instruct-Q4_K_M.gguf", {ggufFile(1'000'000)});
    manager->downloadModel("phi-4-mini-q4");
    // Checked before the event loop turns: the start itself clears the reason, not the later
    // success.
    EXPECT_FALSE(manager->downloadFailure("phi-4-mini-q4"));
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return manager->downloadState("phi-4-mini-q4") == ModelDownloadState::downloaded(); }));
    EXPECT_FALSE(manager->downloadFailure("phi-4-mini-q4"));
    // This download has already ended, yet cancelling it still clears its reason.
    manager->cancelDownload(gone.id);
    // Phi-4 was refused and has no file; deleting it still clears the reason.
    manager->deleteModel("phi-4-q4");
    EXPECT_FALSE(manager->downloadFailure(gone.id));
    EXPECT_FALSE(manager->downloadFailure("phi-4-q4"));
    // The one model that was neither started again, cancelled nor deleted keeps its entry.
    EXPECT_EQ(manager->downloadFailuresMap().keys(), QStringList{QString::fromStdString(unreachable)});
}

TEST_F(ModelManagerTest, AModelWithoutAFileNameGetsTheRepositorysBestFile)
{
    HubStandIn hub;
    auto manager = makeManager();
    auto catalog = manager->catalog();
    // With no file name in the entry, the manager picks a file from the repository's listing.
    catalog[1].huggingFaceFilename.reset();
    catalog[2].huggingFaceFilename.reset();
    catalog[2].huggingFaceRepo = "bartowski/gone";
    manager->setCatalog(catalog);
    const std::string repo = catalog[1].huggingFaceRepo;
    // The Q8_0 file is listed first and is larger, so neither taking the first nor taking the
    // largest would give the expected Q4_K_M.
    hub.serveListing(repo, 200, HubStandIn::listing({{"m-Q8_0.gguf", 8}, {"m-Q4_K_M.gguf", 5}}));
    // Only this file is served; any other choice would end in a 404 and the wait below would fail.
    hub.serveFile(repo, "m-Q4_K_M.gguf", {ggufFile(1'000'000)});

    manager->downloadModel(catalog[1].id);
    manager->downloadModel(catalog[2].id);
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] {
        return manager->downloadState(catalog[1].id) == ModelDownloadState::downloaded()
            && manager->downloadState(catalog[2].id) == ModelDownloadState::notDownloaded();
    }));
    // The file keeps its repository name on disk, which shows which one was chosen.
    EXPECT_EQ(ModelDownloadManager::downloadedFileURL(catalog[1].id)->filename(), "m-Q4_K_M.gguf");
    EXPECT_EQ(log.lines(),
        std::vector<std::string>{"Vondrel: Failed to resolve download URL for Llama 3.1 8B: modelNotFound(\"bartowski/gone\")"});
}

TEST_F(ModelManagerTest, ActivationNeedsTheModelFileAndAsksTheApplicationToStartIt)
{
    // The files are in place before the manager is made, so it starts with these three models as
    // downloaded.
    putModelFile("phi-4-q4");
    putModelFile("gemma-2-9b-q4");
    putModelFile("mistral-7b-q4");
    auto manager = makeManager();

    manager->activateModel("llama-3.1-8b-q4");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Vondrel: Not activating llama-3.1-8b-q4: its model file is not on disk."});
    // A refused activation doesn't even create an entry for the model.
    EXPECT_EQ(manager->downloadState("llama-3.1-8b-q4"), std::nullopt);
    EXPECT_EQ(manager->activeModelID(), std::nullopt);
    EXPECT_TRUE(activations.empty());

    manager->activateModel("phi-4-q4");
    // Activation only asks for a start and leaves the model loading; markActive reports that it is
    // running, and only then does the state file name it as active.
    manager->markActive("phi-4-q4");
    manager->activateModel("gemma-2-9b-q4");
    EXPECT_EQ(manager->downloadState("phi-4-q4"), ModelDownloadState::downloaded()) << "the active model steps back";
    EXPECT_EQ(manager->downloadState("gemma-2-9b-q4"), ModelDownloadState::loading());
    manager->activateModel("mistral-7b-q4");
    EXPECT_EQ(manager->downloadState("gemma-2-9b-q4"), ModelDownloadState::loading()) << "a model still loading keeps its state";
    EXPECT_EQ(manager->downloadState("mistral-7b-q4"), ModelDownloadState::loading());
    // The active id moves to the model asked for last, while it is still loading.
    EXPECT_EQ(manager->activeModelID(), "mistral-7b-q4");
    // A model still starting is not started again at the next launch.
    EXPECT_EQ(savedState(), (SavedModelState{{"gemma-2-9b-q4", "mistral-7b-q4", "phi-4-q4"}, std::nullopt}));
    // The refused llama-3.1-8b-q4 is absent: a request is posted only once the model file has been
    // found.
    EXPECT_EQ(activations, (std::vector<QVariantMap>{{{"modelID", "phi-4-q4"}}, {{"modelID", "gemma-2-9b-q4"}}, {{"modelID", "mistral-7b-q4"}}}));

    manager->deleteModel("mistral-7b-q4");
    EXPECT_FALSE(fs::exists(ModelDownloadManager::modelsDirectory() / "mistral-7b-q4"));
    EXPECT_EQ(manager->downloadState("mistral-7b-q4"), ModelDownloadState::notDownloaded());
    // Deleting the model that holds the active id clears that id, and no other model takes its
    // place.
    EXPECT_EQ(manager->activeModelID(), std::nullopt);
    EXPECT_EQ(savedState(), (SavedModelState{{"gemma-2-9b-q4", "phi-4-q4"}, std::nullopt}));

    // Direct writes leave the file alone; marks write it.
    manager->setActiveModelID("phi-4-q4");
    manager->setDownloadState("phi-4-q4", ModelDownloadState::notDownloaded());
    // In memory phi-4-q4 now counts as not downloaded, but the file still lists it, as neither
    // setter saves.
    EXPECT_EQ(savedState(), (SavedModelState{{"gemma-2-9b-q4", "phi-4-q4"}, std::nullopt}));
    manager->markActive("phi-4-q4");
    // Marking replaces the not-downloaded state set above, and an active model is listed among the
    // downloaded ids too.
    EXPECT_EQ(savedState(), (SavedModelState{{"gemma-2-9b-q4", "phi-4-q4"}, "phi-4-q4"}));
}

TEST_F(ModelManagerTest, TheComparisonHoldsAtMostThreeModels)
{
    auto manager = makeManager();
    // The fourth id is ignored and pushes none of the others out. Ids need not be in the
    // catalogue.
    for (const char* id : {"a", "b", "c", "d"})
        manager->toggleComparison(id);
    EXPECT_EQ(manager->selectedForComparison(), (std::set<std::string>{"a", "b", "c"}));
    // A second toggle takes the id out and frees a place, which "d" can then fill.
    manager->toggleComparison("b");
    EXPECT_EQ(manager->selectedForComparison(), (std::set<std::string>{"a", "c"}));
    manager->toggleComparison("d");
    EXPECT_EQ(manager->selectedForComparison(), (std::set<std::string>{"a", "c", "d"}));
}

TEST_F(ModelManagerTest, ARefreshOfTheHardwareAnnouncesOnlyAChange)
{
    // The first reading is used up while the manager is made, and each refresh takes the next one:
    // 200 again says nothing, 180 is announced, and 180 again says nothing.
    std::vector<MacHardwareInfo> readings{{"Test CPU", 16, 200, 16}, {"Test CPU", 16, 200, 16}, {"Test CPU", 16, 180, 16},
        {"Test CPU", 16, 180, 16}};
    size_t next = 0;
    LocalModelManager::Options options;
    // Stays on the last reading once the list is used up, so a further call can't run past its
    // end.
    options.detectHardware = [&] { return readings.at(std::min(next++, readings.size() - 1)); };
    LocalModelManager manager(options);
    int announced = 0;
    QObject::connect(&manager, &LocalModelManager::hardwareInfoChanged, [&] { ++announced; });

    manager.refreshHardwareInfo();
    EXPECT_EQ(announced, 0) << "the same reading";
    manager.refreshHardwareInfo();
    EXPECT_EQ(announced, 1) << "less free disk";
    EXPECT_EQ(manager.hardwareInfo().availableDiskGB, 180);
    EXPECT_EQ(manager.hardwareInfoMap().value("availableDiskGB").toLongLong(), 180);
    manager.refreshHardwareInfo();
    EXPECT_EQ(announced, 1);
}

TEST_F(ModelManagerTest, TheScreensFormsFollowTheFilterTheSortAndTheStates)
{
    auto manager = makeManager();
    const auto ids = [](const IdentifiedRowsModel& rows) {
        std::vector<std::string> out;
        for (const QVariant& item : rows.items())
            out.push_back(item.toMap().value("id").toString().toStdString());
        return out;
    };
    // The expected ids in the manager's own order, so comparing the lists checks the sorting as
    // well as the filter.
    const auto fromManager = [&] {
        std::vector<std::string> out;
        for (const LocalModel& entry : manager->filteredModels())
            out.push_back(entry.id);
        return out;
    };
    EXPECT_EQ(manager->catalogRows()->count(), 12);
    EXPECT_EQ(ids(*manager->filteredRows()), fromManager());

    int rebuilt = 0;
    QObject::connect(manager.get(), &LocalModelManager::filteredModelsChanged, [&] { ++rebuilt; });
    manager->setFilterTagRaw("Fast");
    manager->setSortByRaw("Smallest First");
    // One signal for each of the two setters.
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(ids(*manager->filteredRows()), fromManager());
    // The comparison above would also hold if the filter did nothing; this shows that it leaves
    // models out.
    EXPECT_LT(manager->filteredRows()->count(), 12);

    // The catalogue rows ignore the filter and the sort, so their first entry is still the
    // catalogue's first.
    const QVariantMap cloud = manager->catalogRows()->items().front().toMap();
    EXPECT_EQ(cloud.value("id").toString(), "claude-sonnet");
    EXPECT_TRUE(cloud.value("isCloudModel").toBool());
    EXPECT_EQ(cloud.value("benchmarks").toMap().value("contextWindow").toLongLong(), 200000);
    // An invalid QVariant, not 0, lets a screen tell an unknown speed from a measured one.
    EXPECT_FALSE(cloud.value("benchmarks").toMap().value("tokensPerSecM1").isValid()) << "a missing figure stays missing";
    EXPECT_EQ(cloud.value("capabilities").toMap().value("speed").toInt(), 4);

    manager->setDownloadState("phi-4-q4", ModelDownloadState::downloading(0.25));
    const QVariantMap state = manager->downloadStatesMap().value("phi-4-q4").toMap();
    EXPECT_EQ(state.value("kind").toString(), "downloading");
    EXPECT_DOUBLE_EQ(state.value("progress").toDouble(), 0.25);

    manager->setSelectedForComparisonList({"a", "b"});
    EXPECT_EQ(manager->selectedForComparisonList(), (QStringList{"a", "b"}));
    manager->clearComparison();
    EXPECT_TRUE(manager->selectedForComparison().empty());
}
