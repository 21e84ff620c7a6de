#include "VondrelMac/tests/LocalModels/LocalModelTestSupport.h"

#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/LocalModels/MacHardwareInfo.h"
#include "VondrelMac/LocalModels/SavedModelState.h"
#include "VondrelMac/ModelHub/ModelHubRules.h"

#include <csignal>
#include <fstream>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;
using platform::testsupport::ScopedEnvironment;

namespace {

constexpr auto kWait = std::chrono::seconds(30);

// The program's local model services with the Hub and its CDN on loopback.
class AppStateLocalModels : public ProgramModelsTest {
protected:
    void SetUp() override
    {
        ProgramModelsTest::SetUp();
        settings->setBoolean("vondrel.didFinishOnboarding", true);
        hub.serveFile("bartowski/Phi-4-mini-instruct-GGUF", "Phi-4-mini-instruct-Q4_K_M.gguf", {ggufFile(4 + 1'048'576)});
    }

    // The pid and arguments the fake server wrote when it started.
    std::pair<int, std::vector<std::string>> started() const
    {
        const platform::Json json = platform::parseJson(platform::readFile(recordFile));
        return {json.at("pid").get<int>(), json.at("arguments").get<std::vector<std::string>>()};
    }

    fs::path recordFile = data.folder / "record.json";
    ScopedEnvironment recording{"FAKE_LLAMA_RECORD", recordFile.string()};
    ScopedEnvironment reply{"FAKE_LLAMA_REPLY", "## Decisions\n- Ship on Friday"};
    HubStandIn hub;
};

} // namespace

TEST_F(AppStateLocalModels, DownloadActivateGenerateRestartSwitchAndRefuseOffline)
{
    auto state = makeProgramState();
    LocalModelManager& manager = state->ai().localModelManager();
    LocalInferenceServer& server = state->ai().localInferenceServer();

    // 1. The model comes from the Hub through its CDN and is recorded.
    manager.downloadModel("phi-4-mini-q4");
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return manager.downloadState("phi-4-mini-q4") == ModelDownloadState::downloaded(); }));
    EXPECT_EQ(hub.cdn.requestCount(), 1u);
    EXPECT_EQ(SavedModelState::read(), (SavedModelState{{"phi-4-mini-q4"}, std::nullopt}));
    EXPECT_EQ(fs::file_size(*ModelDownloadManager::downloadedFileURL("phi-4-mini-q4")), 4u + 1'048'576u);

    // 2. Activating installs llama-server from the release and starts it on a free port with a key.
    EXPECT_EQ(server.serverBinaryURL(), std::nullopt);
    manager.activateModel("phi-4-mini-q4");
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(releaseHost.server.requestCount(), 1u);
    EXPECT_EQ(server.serverBinaryURL(), LocalInferenceServer::binDirectory() / "llama-server");
    EXPECT_EQ(server.state(), ServerState::running("phi-4-mini-q4"));
    EXPECT_EQ(manager.downloadState("phi-4-mini-q4"), ModelDownloadState::active());
    EXPECT_TRUE(state->ai().useLocalModel());
    const auto [firstPid, arguments] = started();
    ASSERT_EQ(arguments.size(), 16u);
    EXPECT_EQ(arguments[1], ModelDownloadManager::downloadedFileURL("phi-4-mini-q4")->string());
    EXPECT_EQ(arguments[3], std::to_string(server.port()));
    EXPECT_EQ(arguments[7], "8192") << "the model's 16384 tokens are capped";
    EXPECT_EQ(arguments[14], "--api-key-file");
    std::string key;
    std::getline(std::ifstream(arguments[15]), key);
    EXPECT_EQ(key.size(), 64u);

    // 3. The active client is the local server.
    EXPECT_EQ(state->ai().activeLLMClient()->generate("You write notes.", "Transcript", 256), "## Decisions\n- Ship on Friday");

    // 4. A new state on the same folders brings the model back, running.
    state.reset();
    auto again = makeProgramState();
    EXPECT_EQ(again->ai().localModelManager().activeModelID(), "phi-4-mini-q4");
    again->startUp();
    ASSERT_TRUE(again->waitForBackgroundWork(kWait));
    EXPECT_EQ(again->ai().localInferenceServer().state(), ServerState::running("phi-4-mini-q4"));
    EXPECT_EQ(again->ai().localModelManager().downloadState("phi-4-mini-q4"), ModelDownloadState::active());
    EXPECT_EQ(releaseHost.server.requestCount(), 1u) << "installed once";
    EXPECT_EQ(again->ai().activeLLMClient()->generate("s", "p", 16), "## Decisions\n- Ship on Friday");
    const int restartedPid = started().first;
    EXPECT_NE(restartedPid, firstPid);

    // 5. A second model replaces the first on the server.
    platform::writeFileAtomically(ModelDownloadManager::modelsDirectory() / "gemma-2-9b-q4" / "gemma.gguf", ggufFile(64));
    again->ai().localModelManager().activateModel("gemma-2-9b-q4");
    ASSERT_TRUE(again->waitForBackgroundWork(kWait));
    EXPECT_EQ(again->ai().localInferenceServer().state(), ServerState::running("gemma-2-9b-q4"));
    EXPECT_EQ(::kill(restartedPid, 0), -1) << "the first model's server has ended";
    EXPECT_EQ(again->ai().localModelManager().downloadState("phi-4-mini-q4"), ModelDownloadState::downloaded());
    EXPECT_EQ(again->ai().localModelManager().downloadState("gemma-2-9b-q4"), ModelDownloadState::active());
    EXPECT_EQ(SavedModelState::read()->activeID, "gemma-2-9b-q4");

    // 6. Offline, a download is refused with its log line.
    LogLines log;
    again->settings().setOfflineMode(true);
    again->ai().localModelManager().downloadModel("mistral-7b-q4");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Vondrel: Offline mode — blocking model download for Mistral 7B v0.3."});
    EXPECT_EQ(again->ai().localModelManager().downloadState("mistral-7b-q4"), std::nullopt);
    EXPECT_EQ(hub.cdn.requestCount(), 1u);
}

TEST_F(AppStateLocalModels, OnlyTheLaterOfTwoOverlappingActivationsEndsActive)
{
    for (const char* id : {"phi-4-q4", "gemma-2-9b-q4"})
        platform::writeFileAtomically(ModelDownloadManager::modelsDirectory() / id / "model.gguf", ggufFile(64));
    auto state = makeProgramState();
    state->ai().activateLocalModel("phi-4-q4");
    state->ai().activateLocalModel("gemma-2-9b-q4");
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));

    const ServerState running = state->ai().localInferenceServer().state();
    ASSERT_EQ(running.kind, ServerState::Kind::running);
    const std::string other = running.text == "phi-4-q4" ? "gemma-2-9b-q4" : "phi-4-q4";
    EXPECT_EQ(state->ai().localModelManager().downloadState(running.text), ModelDownloadState::active());
    EXPECT_EQ(state->ai().localModelManager().downloadState(other), ModelDownloadState::downloaded())
        << "a model the server no longer runs is not active";
}

TEST_F(AppStateLocalModels, ASwitchToTheCloudModelWhileALocalModelLoadsWinsAndStopsItsServer)
{
    platform::writeFileAtomically(ModelDownloadManager::modelsDirectory() / "phi-4-q4" / "model.gguf", ggufFile(64));
    const fs::path loaded = data.folder / "loaded";
    ScopedEnvironment loading("FAKE_LLAMA_READY_FILE", loaded.string());
    auto state = makeProgramState();
    LocalModelManager& manager = state->ai().localModelManager();
    LocalInferenceServer& server = state->ai().localInferenceServer();

    manager.activateModel("phi-4-q4");
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil(
        [&] { return server.state() == ServerState::starting() && fs::exists(recordFile); }));
    const int pid = started().first;
    state->ai().activateCloudModel();
    // The model would now have finished loading.
    std::ofstream(loaded) << "ready\n";
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));

    EXPECT_EQ(manager.activeModelID(), kCloudModelID);
    EXPECT_EQ(manager.downloadState(kCloudModelID), ModelDownloadState::active());
    EXPECT_EQ(manager.downloadState("phi-4-q4"), ModelDownloadState::downloaded());
    EXPECT_FALSE(state->ai().useLocalModel());
    EXPECT_EQ(state->ai().localModelStatus(), std::nullopt);
    EXPECT_EQ(state->settings().aiSummaryModel(), AISummaryModel::sonnet);
    EXPECT_EQ(server.state(), ServerState::stopped());
    EXPECT_EQ(::kill(pid, 0), -1) << "the local model's server has ended";
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
}

TEST_F(AppStateLocalModels, TheHubsStepsDownloadCancelResumeActivateAndRefuseOffline)
{
    // The reading counts: the strip reads the computer again when a download ends.
    int readings = 0;
    detectHardware = [&readings] { return MacHardwareInfo{"Test CPU", 16, 40 - readings++, 16}; };
    settings->setString("vondrel.aiSummaryModel", "localFast");
    hub.serveFile("bartowski/Phi-4-mini-instruct-GGUF", "Phi-4-mini-instruct-Q4_K_M.gguf",
        {ggufFile(4 + 4'194'304), std::nullopt, 200, size_t(1'048'576)});
    auto state = makeProgramState();
    LocalModelManager& manager = state->ai().localModelManager();
    const QString id = "phi-4-mini-q4";
    const auto cardAction = [&] {
        const QVariantMap entry = manager.downloadStatesMap().value(id).toMap();
        return ModelHubRules::cardAction(false, entry.value("kind", "notDownloaded").toString(), false);
    };
    const auto percent = [&] { return ModelHubRules::percentText(manager.downloadStatesMap().value(id).toMap().value("progress").toDouble()); };
    int hardwareAnnounced = 0;
    QObject::connect(&manager, &LocalModelManager::hardwareInfoChanged, [&] { ++hardwareAnnounced; });
    const qint64 diskBefore = manager.hardwareInfoMap().value("availableDiskGB").toLongLong();

    // 1 and 2. Download shows its percentage, Cancel returns to Download.
    EXPECT_EQ(cardAction(), "download");
    manager.downloadModel(id);
    EXPECT_EQ(cardAction(), "progress");
    EXPECT_EQ(percent(), "0%");
    // A quarter of the file, which the CDN holds back after that.
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return percent() == "24%"; })) << percent().toStdString();
    EXPECT_EQ(cardAction(), "progress");
    manager.cancelDownload(id);
    EXPECT_EQ(cardAction(), "download");

    // A second Download resumes from what was kept and ends at Activate.
    hub.release();
    manager.downloadModel(id);
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return cardAction() == "activate"; }));
    EXPECT_GE(hardwareAnnounced, 1);
    EXPECT_LT(manager.hardwareInfoMap().value("availableDiskGB").toLongLong(), diskBefore) << "free disk read again";
    EXPECT_EQ(fs::file_size(*ModelDownloadManager::downloadedFileURL("phi-4-mini-q4")), 4u + 4'194'304u);

    // 3. Activate: Loading…, then In Use, and the heading names the model.
    manager.activateModel(id);
    EXPECT_EQ(cardAction(), "loading");
    EXPECT_EQ(manager.activeModelIDText(), id);
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return cardAction() == "inUse"; }));
    EXPECT_EQ(state->ai().activeLocalModelName(), "Phi-4 Mini");

    // 4. Offline, Download leaves the state as it was and the card says why, with Retry.
    state->settings().setOfflineMode(true);
    manager.downloadModel(QString("mistral-7b-q4"));
    EXPECT_FALSE(manager.downloadStatesMap().contains("mistral-7b-q4"));
    EXPECT_EQ(manager.downloadFailuresMap().value("mistral-7b-q4").toString(), "Offline mode is on, so Mistral 7B v0.3 can't be downloaded.");
    EXPECT_EQ(ModelHubRules::cardAction(false, "notDownloaded", false, manager.downloadFailuresMap().contains("mistral-7b-q4")), "retry");
}
