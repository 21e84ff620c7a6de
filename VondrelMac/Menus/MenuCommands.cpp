/*
 * Answers for each menu item, by its string id, what it is called, whether it is enabled or
 * checked, and what choosing it does. The answers are read from the areas of AppState on every
 * call and not stored. The constructor ties the change signals of that state to a revision
 * counter, whose changed signal tells the menus to ask again. trigger() asks isEnabled() first and
 * then runs the item's entry in a table of actions, which calls an area, emits a signal for the
 * window or posts a notification. The ids are plain strings, so those in the layout, the checks
 * and the table have to match exactly.
 */
#include "VondrelMac/Menus/MenuCommands.h"

#include "VondrelCore/Notifications/NotificationCenter.h"
#include "VondrelCore/Qml/QmlSingletonInstances.h"
#include "VondrelMac/Updates/CheckForUpdatesViewModel.h"
#include "VondrelMac/State/AppStateAreas.h"

#include <QMetaObject>
#include <QVariantMap>

#include <functional>
#include <map>

namespace vondrel {

namespace {

// Shared by isEnabled() and trigger(), so that the items that need a meeting are the same ones
// that select it. A further export item has to be added here as well as to the actions.
bool isExport(const QString& id) { return id == "exportAudio" || id == "exportMarkdown" || id == "exportPDF"; }

} // namespace

const std::vector<MenuCommands::Menu>& MenuCommands::layout()
{
    return MenuLayout::menus();
}

// The constructor needs an AppState, so QML cannot build the singleton by itself and calls this
// factory instead.
MenuCommands* MenuCommands::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingletonInstances::instance<MenuCommands>(engine);
}

const std::set<QString>& MenuCommands::itemsAwaitingScreens()
{
    // Empty, so with the constructor's default argument no item is held back.
    static const std::set<QString> items;
    return items;
}

// `state` is kept as a reference and `updates` as a plain pointer, so both must outlive this
// object. `updates` may be null; checkForUpdates then stays disabled.
MenuCommands::MenuCommands(
    AppState& state, CheckForUpdatesViewModel* updates, std::set<QString> awaitingScreens, QObject* parent)
    : QObject(parent)
    , state_(state)
    , updates_(updates)
    , awaitingScreens_(std::move(awaitingScreens))
{
    // Each signal connected below backs an answer given further down: recording the
    // toggleRecording title and pauseResume, the active recording the exports, the capture mode
    // and two of the settings the check marks, the theme the toggleTheme title. An answer that
    // comes to depend on other state needs its signal here, or the menu keeps showing the old one.
    // The counter rises before the signal, so handlers read the new value.
    const auto bump = [this] {
        ++revision_;
        emit changed();
    };
    connect(&state_.recording(), &RecordingArea::isRecordingChanged, this, bump);
    connect(&state_.library(), &LibraryArea::activeRecordingIDChanged, this, bump);
    connect(&state_.recording(), &RecordingArea::captureModeChanged, this, bump);
    connect(&state_.settings(), &SettingsArea::cleanFillerWordsChanged, this, bump);
    connect(&state_.settings(), &SettingsArea::isOfflineModeChanged, this, bump);
    connect(&state_.settings(), &SettingsArea::themeModeChanged, this, bump);
    if (updates_)
        connect(updates_, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, this, bump);
}

QVariantList MenuCommands::menus() const
{
    // Indexed by the value of the entry's kind, so the order must match the enum in MenuLayout,
    // and a new kind needs its name here to stay within the array.
    static const char* const kinds[] = {"item", "divider", "section"};
    QVariantList result;
    for (const auto& menu : layout()) {
        QVariantList items;
        // The titles are copied from the layout as they stand. This list is read once as a
        // CONSTANT property, so wording that follows the state comes from title().
        for (const auto& entry : menu.items)
            items << QVariantMap{{"id", entry.id}, {"kind", kinds[static_cast<int>(entry.kind)]}, {"title", entry.title},
                {"shortcut", entry.shortcut}, {"keyText", MenuLayout::keyText(entry.shortcut)}};
        result << QVariantMap{{"title", menu.title}, {"items", items}};
    }
    return result;
}

QString MenuCommands::title(const QString& id) const
{
    if (id == "toggleRecording")
        return state_.recording().isRecording() ? QStringLiteral("Stop Recording") : QStringLiteral("Start Recording");
    // Only the dark mode offers the light one; every other theme mode offers dark.
    if (id == "toggleTheme")
        return state_.settings().themeMode() == ThemeMode::dark ? QStringLiteral("Switch to Light Mode")
                                                     : QStringLiteral("Switch to Dark Mode");
    for (const auto& menu : layout())
        for (const auto& entry : menu.items)
            if (entry.id == id)
                return entry.title;
    // An id that is not in the layout has an empty title.
    return {};
}

bool MenuCommands::isEnabled(const QString& id) const
{
    // Comes before the other rules, so an item held back stays disabled whatever the state says.
    if (awaitingScreens_.contains(id))
        return false;
    // An export needs a meeting, either the one on the open page or the library's active one;
    // trigger() prefers the open page.
    if (isExport(id))
        return openRecording() || state_.library().activeRecordingID().has_value();
    if (id == "pauseResume")
        return state_.recording().isRecording();
    if (id == "checkForUpdates")
        return updates_ && updates_->canCheckForUpdates();
    // Ids without a rule count as enabled, unknown ones included; trigger() finds no action for
    // those and does nothing.
    return true;
}

bool MenuCommands::isCheckable(const QString& id) const
{
    // These are the ids isChecked() has a rule for; an item added to one has to be added to the
    // other.
    return id == "microphone" || id == "systemAudio" || id == "cleanFillerWords" || id == "toggleOfflineMode";
}

bool MenuCommands::isChecked(const QString& id) const
{
    // This item and systemAudio compare the same capture mode with different values, so at most
    // one of them is checked.
    if (id == "microphone")
        return state_.recording().captureMode() == CaptureMode::mic;
    if (id == "systemAudio")
        return state_.recording().captureMode() == CaptureMode::systemAudio;
    if (id == "cleanFillerWords")
        return state_.settings().cleanFillerWords();
    if (id == "toggleOfflineMode")
        return state_.settings().isOfflineMode();
    return false;
}

void MenuCommands::post(const char* name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

void MenuCommands::setOpenRecordingID(const QString& id)
{
    if (openRecordingID_ == id)
        return;
    // Stored as given, whether or not the library lists it; openRecording() checks that on each
    // use. The revision is raised by hand because no area signals this value.
    openRecordingID_ = id;
    ++revision_;
    emit changed();
}

// Looked up afresh each time, so a meeting that has left the library while its page is open no
// longer counts, and the exports fall back to the active recording.
std::optional<platform::Uuid> MenuCommands::openRecording() const
{
    const auto id = platform::Uuid::fromString(openRecordingID_.toStdString());
    if (!id || !state_.library().hasRecording(*id))
        return std::nullopt;
    return id;
}

void MenuCommands::trigger(const QString& id)
{
    // More than a repeat of the greyed-out menu: the checkForUpdates action uses updates_ without
    // a null check and depends on isEnabled() having refused it when there is none.
    if (!isEnabled(id))
        return;
    // An export from the menu bar takes the meeting on screen, selecting it
    // first as the page's own menu does.
    if (isExport(id))
        if (const auto open = openRecording())
            state_.library().setActiveRecordingID(*open);
    AppState& s = state_;
    // Built on the first call and shared by every instance, so the actions capture nothing and
    // receive the command set and the state as arguments; a captured `this` would tie them to the
    // first instance. The queued calls use the AppState as their context, so Qt drops them if it
    // is destroyed before they run.
    static const std::map<QString, std::function<void(MenuCommands&, AppState&)>> actions = {
        {"about", [](MenuCommands& m, AppState&) { emit m.aboutRequested(); }},
        {"settings", [](MenuCommands&, AppState& a) { a.sheets().setShowSettings(true); }},
        {"checkForUpdates", [](MenuCommands& m, AppState&) { m.updates_->checkForUpdates(); }},
        {"quit", [](MenuCommands& m, AppState&) { emit m.quitRequested(); }},
        // Recording starts or stops after the menu has closed.
        {"newRecording",
            [](MenuCommands&, AppState& a) { QMetaObject::invokeMethod(
                                                 &a, [&a] { a.recording().toggleRecording(); }, Qt::QueuedConnection); }},
        {"toggleRecording",
            [](MenuCommands&, AppState& a) { QMetaObject::invokeMethod(
                                                 &a, [&a] { a.recording().toggleRecording(); }, Qt::QueuedConnection); }},
        {"importAudio", [](MenuCommands&, AppState& a) { a.processing().importAudioFile(); }},
        {"importFolder", [](MenuCommands&, AppState& a) { a.processing().importAudioFolder(); }},
        {"exportAudio", [](MenuCommands&, AppState& a) { a.knowledge().exportAudio(); }},
        {"exportMarkdown", [](MenuCommands&, AppState& a) { a.knowledge().exportMarkdown(); }},
        {"exportPDF", [](MenuCommands&, AppState& a) { a.knowledge().exportPDF(); }},
        {"undo", [](MenuCommands& m, AppState&) { emit m.editRequested("undo"); }},
        {"redo", [](MenuCommands& m, AppState&) { emit m.editRequested("redo"); }},
        {"cut", [](MenuCommands& m, AppState&) { emit m.editRequested("cut"); }},
        {"copy", [](MenuCommands& m, AppState&) { emit m.editRequested("copy"); }},
        {"paste", [](MenuCommands& m, AppState&) { emit m.editRequested("paste"); }},
        {"selectAll", [](MenuCommands& m, AppState&) { emit m.editRequested("selectAll"); }},
        {"find", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::toggleSearch); }},
        {"zoomIn", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::zoomIn); }},
        {"zoomOut", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::zoomOut); }},
        {"zoomReset", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::zoomReset); }},
        {"aiModels", [](MenuCommands&, AppState& a) { a.sheets().setShowModelHub(!a.sheets().showModelHub()); }},
        {"showTranscript", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::toggleTranscript); }},
        {"showChat", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::toggleChat); }},
        {"commandPalette", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::toggleCommandPalette); }},
        {"networkActivity", [](MenuCommands&, AppState& a) { a.sheets().setShowNetworkActivity(!a.sheets().showNetworkActivity()); }},
        {"recipes", [](MenuCommands&, AppState& a) { a.sheets().setShowRecipeSheet(true); }},
        {"learnedSpeakers", [](MenuCommands&, AppState& a) { a.sheets().setShowSpeakerManager(true); }},
        {"mcpServer", [](MenuCommands&, AppState& a) { a.sheets().setShowMCPConfig(true); }},
        {"toggleOfflineMode", [](MenuCommands&, AppState& a) { a.settings().toggleOfflineMode(); }},
        {"toggleTheme", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::toggleTheme); }},
        {"resetOnboarding", [](MenuCommands&, AppState& a) { a.sheets().confirmRestartOnboarding(); }},
        {"pauseResume", [](MenuCommands&, AppState& a) { a.recording().togglePause(); }},
        {"microphone", [](MenuCommands&, AppState& a) { a.recording().setCaptureMode(CaptureMode::mic); }},
        {"systemAudio", [](MenuCommands&, AppState& a) { a.recording().setCaptureMode(CaptureMode::systemAudio); }},
        {"cleanFillerWords", [](MenuCommands&, AppState& a) { a.settings().setCleanFillerWords(!a.settings().cleanFillerWords()); }},
        {"deleteRecording", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::deleteRecording); }},
        // The program's help is its keyboard shortcuts card.
        {"help", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::toggleShortcuts); }},
        {"keyboardShortcuts", [](MenuCommands& m, AppState&) { m.post(MenuNotifications::toggleShortcuts); }},
        {"restartOnboarding", [](MenuCommands&, AppState& a) { a.sheets().confirmRestartOnboarding(); }},
    };
    // Searched with find because operator[] would add an empty function for an unknown id, and
    // calling that throws.
    if (auto it = actions.find(id); it != actions.end())
        it->second(*this, s);
}

} // namespace vondrel
