#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/Notifications/NotificationCenter.h"
#include "VondrelMac/Updates/CheckForUpdatesViewModel.h"
#include "VondrelMac/Menus/MenuCommands.h"

#include <QKeySequence>

#include <set>

using namespace vondrel;
using namespace vondrel::test;

namespace {

class MenuCommandsTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        state = makeState();
        updates = std::make_unique<CheckForUpdatesViewModel>(nullptr);
        makeCommands(MenuCommands::itemsAwaitingScreens());
    }

    // What each item does once its screen is there is tested with none awaiting.
    void makeCommands(std::set<QString> awaitingScreens)
    {
        commands = std::make_unique<MenuCommands>(*state, updates.get(), std::move(awaitingScreens));
        QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, commands.get(),
            [this](const QString& name, const QVariantMap& info) {
                posted << name;
                EXPECT_TRUE(info.isEmpty());
            });
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<CheckForUpdatesViewModel> updates;
    std::unique_ptr<MenuCommands> commands;
    QStringList posted;
};

} // namespace

TEST_F(MenuCommandsTest, MenusAndTheirItemsInOrderWithDistinctShortcuts)
{
    QStringList titles;
    std::set<QString> ids;
    std::map<QString, QString> shortcutOwner;
    for (const auto& menu : MenuCommands::layout()) {
        titles << menu.title;
        for (const auto& item : menu.items) {
            if (item.kind != MenuCommands::Item::Kind::item)
                continue;
            EXPECT_TRUE(ids.insert(item.id).second) << item.id.toStdString();
            if (item.shortcut.isEmpty())
                continue;
            const QString normalized = QKeySequence(item.shortcut).toString(QKeySequence::PortableText);
            EXPECT_FALSE(normalized.isEmpty()) << item.shortcut.toStdString();
            EXPECT_TRUE(shortcutOwner.emplace(normalized, item.id).second)
                << item.id.toStdString() << " and " << shortcutOwner[normalized].toStdString() << " share "
                << normalized.toStdString();
        }
    }
    EXPECT_EQ(titles, (QStringList{"Vondrel", "File", "Edit", "View", "Recording", "Help"}));
    EXPECT_EQ(shortcutOwner.at("Ctrl+Shift+P"), "pauseResume");
    EXPECT_EQ(shortcutOwner.at("Ctrl+R"), "newRecording");
    EXPECT_EQ(shortcutOwner.at("?"), "keyboardShortcuts") << "Shift-/ without Control";

    const auto& recording = MenuCommands::layout()[4].items;
    EXPECT_EQ(recording[3].kind, MenuCommands::Item::Kind::section);
    EXPECT_EQ(recording[3].title, "Input Source");
    EXPECT_EQ(recording[4].id, "microphone");
    EXPECT_EQ(recording[7].title, "Transcription");
    const auto& edit = MenuCommands::layout()[2].items;
    EXPECT_EQ(edit[edit.size() - 2].kind, MenuCommands::Item::Kind::divider) << "Find… follows a divider";
    EXPECT_EQ(edit.back().id, "find");
}

TEST_F(MenuCommandsTest, EnablingFollowsTheSelectedRecordingTheRecordingAndTheUpdater)
{
    for (const char* id : {"exportAudio", "exportMarkdown", "exportPDF", "pauseResume", "checkForUpdates"})
        EXPECT_FALSE(commands->isEnabled(id)) << id;
    state->library().setActiveRecordingID(platform::Uuid::random());
    for (const char* id : {"exportAudio", "exportMarkdown", "exportPDF"})
        EXPECT_TRUE(commands->isEnabled(id)) << id;
    state->recording().setIsRecording(true);
    EXPECT_TRUE(commands->isEnabled("pauseResume"));
    EXPECT_EQ(commands->title("pauseResume"), "Pause / Resume");

    auto updater = std::make_unique<Updater>(*settings, "0.1.0");
    auto* raw = updater.get();
    updates->setUpdaterController(std::move(updater));
    EXPECT_FALSE(commands->isEnabled("checkForUpdates")) << "unstarted";
    const int before = commands->revision();
    raw->start();
    EXPECT_TRUE(commands->isEnabled("checkForUpdates"));
    EXPECT_GT(commands->revision(), before) << "the menus learn of the change";
}

TEST_F(MenuCommandsTest, DisabledItemsDoNothing)
{
    commands->trigger("exportAudio");
    commands->trigger("pauseResume");
    EXPECT_FALSE(state->sheets().alertMessage());
    EXPECT_FALSE(state->recording().isPaused());
}

TEST_F(MenuCommandsTest, EveryScreenHasLandedAndAnItemAwaitingOneIsDisabledAndDoesNothing)
{
    state->library().setActiveRecordingID(platform::Uuid::random());
    EXPECT_TRUE(MenuCommands::itemsAwaitingScreens().empty());
    for (const char* id : {"settings", "learnedSpeakers", "mcpServer", "aiModels", "recipes"})
        EXPECT_TRUE(commands->isEnabled(id)) << id;
    // The window answers these itself, with no screen of their own.
    for (const char* id :
        {"zoomIn", "zoomOut", "zoomReset", "toggleTheme", "toggleOfflineMode", "networkActivity", "about", "quit",
            "deleteRecording", "showTranscript", "showChat", "find", "commandPalette", "keyboardShortcuts", "help"})
        EXPECT_TRUE(commands->isEnabled(id)) << id;

    makeCommands({"settings", "learnedSpeakers", "mcpServer"});
    for (const char* id : {"settings", "learnedSpeakers", "mcpServer"}) {
        EXPECT_FALSE(commands->isEnabled(id)) << id;
        commands->trigger(id);
    }
    EXPECT_FALSE(state->sheets().showSettings() || state->sheets().showSpeakerManager() || state->sheets().showMCPConfig());

    // The window asks before anything is deleted: the menu only tells it to.
    const auto recordings = state->library().allRecordings().size();
    commands->trigger("deleteRecording");
    EXPECT_EQ(posted, QStringList{"vondrelDeleteRecording"});
    EXPECT_EQ(state->library().allRecordings().size(), recordings);
}

TEST_F(MenuCommandsTest, ItemsThatSetStateOrCallOperations)
{
    makeCommands({});
    commands->trigger("settings");
    commands->trigger("recipes");
    commands->trigger("learnedSpeakers");
    commands->trigger("mcpServer");
    EXPECT_TRUE(state->sheets().showSettings());
    EXPECT_TRUE(state->sheets().showRecipeSheet());
    EXPECT_TRUE(state->sheets().showSpeakerManager());
    EXPECT_TRUE(state->sheets().showMCPConfig());

    commands->trigger("aiModels");
    commands->trigger("networkActivity");
    EXPECT_TRUE(state->sheets().showModelHub());
    EXPECT_TRUE(state->sheets().showNetworkActivity());
    commands->trigger("aiModels");
    commands->trigger("networkActivity");
    EXPECT_FALSE(state->sheets().showModelHub());
    EXPECT_FALSE(state->sheets().showNetworkActivity());

    const bool offline = state->settings().isOfflineMode();
    commands->trigger("toggleOfflineMode");
    EXPECT_NE(state->settings().isOfflineMode(), offline);

    // Export Audio exports (its cases are the knowledge area's): a selection
    // the library does not list has nothing to export.
    state->library().setActiveRecordingID(platform::Uuid::random());
    commands->trigger("exportAudio");
    EXPECT_EQ(state->sheets().alertMessage(), "No recording selected.");
    EXPECT_FALSE(std::filesystem::exists(recordingsFolder())) << "nothing is exported";

    // Both onboarding items only ask; the window's confirmation resets.
    state->onboarding().setHasCompletedOnboarding(true);
    for (const char* id : {"resetOnboarding", "restartOnboarding"}) {
        state->sheets().setShowRestartOnboardingConfirmation(false);
        commands->trigger(id);
        EXPECT_TRUE(state->sheets().showRestartOnboardingConfirmation()) << id;
        EXPECT_TRUE(state->onboarding().hasCompletedOnboarding()) << id;
    }
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(MenuCommandsTest, ItemsThatPostNotificationsToTheWindow)
{
    makeCommands({});
    state->library().setActiveRecordingID(platform::Uuid::random());
    for (const char* id : {"find", "zoomIn", "zoomOut", "zoomReset", "showTranscript", "showChat", "commandPalette",
             "toggleTheme", "deleteRecording", "keyboardShortcuts", "help"})
        commands->trigger(id);
    EXPECT_EQ(posted, (QStringList{"vondrelToggleSearch", "vondrelZoomIn", "vondrelZoomOut", "vondrelZoomReset", "vondrelToggleTranscript", "vondrelToggleChat", "vondrelToggleCommandPalette", "vondrelToggleTheme", "vondrelDeleteRecording", "vondrelToggleShortcuts",
        // "Vondrel Help" opens the shortcuts card, the program's only help.
        "vondrelToggleShortcuts"}));
    EXPECT_EQ(state->settings().themeMode(), ThemeMode::system) << "the theme item changes no setting itself";
}

TEST_F(MenuCommandsTest, TitlesAndCheckMarksFollowTheState)
{
    EXPECT_EQ(commands->title("toggleRecording"), "Start Recording");
    state->recording().setIsRecording(true);
    EXPECT_EQ(commands->title("toggleRecording"), "Stop Recording");

    for (auto mode : {ThemeMode::system, ThemeMode::light}) {
        state->settings().setThemeMode(mode);
        EXPECT_EQ(commands->title("toggleTheme"), "Switch to Dark Mode");
    }
    state->settings().setThemeMode(ThemeMode::dark);
    EXPECT_EQ(commands->title("toggleTheme"), "Switch to Light Mode");

    EXPECT_TRUE(commands->isChecked("microphone"));
    EXPECT_FALSE(commands->isChecked("systemAudio"));
    commands->trigger("microphone");
    EXPECT_EQ(state->recording().captureMode(), CaptureMode::mic);
    commands->trigger("systemAudio");
    EXPECT_TRUE(commands->isChecked("systemAudio"));
    EXPECT_FALSE(commands->isChecked("microphone"));

    const bool first = state->settings().cleanFillerWords();
    commands->trigger("cleanFillerWords");
    EXPECT_EQ(settings->boolean("vondrel.cleanFillerWords"), !first);
    commands->trigger("cleanFillerWords");
    EXPECT_EQ(state->settings().cleanFillerWords(), first);
    EXPECT_EQ(settings->boolean("vondrel.cleanFillerWords"), first);
    EXPECT_TRUE(commands->isCheckable("cleanFillerWords"));
    EXPECT_FALSE(commands->isCheckable("find"));
}

TEST_F(MenuCommandsTest, RecordingItemsReachTheStateAfterTheMenuCloses)
{
    commands->trigger("newRecording");
    EXPECT_FALSE(state->recording().isStartingOrStopping()) << "nothing happens inside the menu action";
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->recording().isStartingOrStopping()) << "the item begins a recording";
    EXPECT_EQ(state->library().allRecordings().size(), 1u);
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->recording().isStartingOrStopping(); }));

    state->recording().setIsRecording(true);
    commands->trigger("pauseResume");
    EXPECT_TRUE(state->recording().isPaused());
    commands->trigger("pauseResume");
    EXPECT_FALSE(state->recording().isPaused());
}

TEST_F(MenuCommandsTest, AboutQuitAndEditItemsAreSignalsForTheWindow)
{
    int about = 0, quit = 0;
    QStringList edits;
    QObject::connect(commands.get(), &MenuCommands::aboutRequested, [&] { ++about; });
    QObject::connect(commands.get(), &MenuCommands::quitRequested, [&] { ++quit; });
    QObject::connect(commands.get(), &MenuCommands::editRequested, [&](const QString& action) { edits << action; });
    for (const char* id : {"about", "quit", "undo", "redo", "cut", "copy", "paste", "selectAll"})
        commands->trigger(id);
    EXPECT_EQ(about, 1);
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(edits, (QStringList{"undo", "redo", "cut", "copy", "paste", "selectAll"}));
}
