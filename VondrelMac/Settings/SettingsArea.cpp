/*
 * Holds the user's settings in memory, mirrors them into the settings store and announces changes
 * to QML. load fills the members at the start; later changes go through the setters into store or
 * storeRaw. The login switch takes a longer way through settleLoginItem, because the entry found
 * on disk decides what is stored. The string forms for QML convert text and end in the same
 * setters. The recordings folder is not held here but reached through two callbacks.
 */
#include "VondrelMac/Settings/SettingsArea.h"

#include "VondrelCore/Onboarding/HomeAbbreviatedPath.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Environment/ColorSchemePreference.h"
#include "VondrelMac/Environment/OpenPanel.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "VondrelMac/Settings/AutostartLoginItem.h"
#include "VondrelMac/Settings/MCPSetup.h"
#include "VondrelMac/Settings/SettingsTab.h"

#include "VondrelCore/AI/URLOpening.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "Platform/Log/Logger.h"

#include <QUrl>

#include <exception>
#include <sstream>

namespace vondrel {

// The colour scheme is made from services_, not from the moved-from parameter. Members are
// initialised in the order of their declaration, so services_ must stay declared before
// systemColorScheme_.
SettingsArea::SettingsArea(AreaServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , systemColorScheme_(services_.environment.makeSystemColorScheme())
{
    connect(systemColorScheme_.get(), &ColorSchemePreference::isDarkChanged, this, &SettingsArea::systemIsDarkChanged);
}

// Defined here because the header only declares ColorSchemePreference, and the unique_ptr needs
// the complete type to delete it.
SettingsArea::~SettingsArea() = default;

bool SettingsArea::systemIsDark() const
{
    return systemColorScheme_->isDark();
}

void SettingsArea::load(const std::string& accountFullName)
{
    // This first group is assigned without a signal too, so a binding evaluated before load is not
    // told of the new values.
    SettingsStore& store = *services_.environment.settings;
    // First values, stored without writing them back.
    accentColorName_ = store.string(SettingsKeys::accentColor).value_or("coral");
    autoRecordMeetings_ = store.boolean(SettingsKeys::autoRecordMeetings);
    launchAtLogin_ = store.boolean(SettingsKeys::launchAtLogin);
    if (auto stored = store.string(SettingsKeys::userName)) {
        userName_ = *stored;
    } else {
        std::istringstream words(accountFullName);
        std::string first;
        // Reading a word skips leading blanks, and a name of blanks alone gives "there". The
        // derived name is not stored, so it follows the account's name until the user sets one; a
        // stored empty name is kept as it is.
        userName_ = (words >> first) ? first : "there";
    }
    // For the tier, the model and the mode alike, an absent key leaves the member's initial value,
    // and an unknown text gives the fallback in memory while the store keeps that text.
    if (auto stored = store.string(TranscriptionTiers::defaultsKey))
        transcriptionTier_ = fromRawValue<TranscriptionTier>(*stored).value_or(TranscriptionTier::best);
    if (auto stored = store.string(AISummaryModels::defaultsKey))
        aiSummaryModel_ = fromRawValue<AISummaryModel>(*stored).value_or(AISummaryModel::localBest);
    if (auto stored = store.string(RecordingModes::defaultsKey))
        recordingMode_ = fromRawValue<RecordingMode>(*stored).value_or(RecordingMode::saveRecording);

    // These assignments write their keys back.
    const auto language = store.string(TranscriptionLanguages::defaultsKey);
    // Unlike the group above, an absent or unknown language is replaced in the store by English.
    setTranscriptionLanguage(language ? fromRawValue<TranscriptionLanguage>(*language).value_or(TranscriptionLanguage::english)
                                      : TranscriptionLanguage::english);
    // The setter announces the value even when it is still false, so listeners connected before
    // load hear the state at the start.
    setOfflineMode(store.boolean(SettingsKeys::offlineMode));

    const auto theme = store.string(SettingsKeys::themeMode);
    // An absent or unknown theme falls back to the older-style dark switch, if that key is there.
    // Storing the result under themeMode makes the next load take this first branch. With neither
    // key the member stays at System and nothing is written.
    if (auto mode = theme ? fromRawValue<ThemeMode>(*theme) : std::nullopt) {
        setThemeMode(*mode);
    } else if (store.contains(SettingsKeys::prefersDarkMode)) {
        setThemeMode(store.boolean(SettingsKeys::prefersDarkMode) ? ThemeMode::dark : ThemeMode::light);
    }
    // The test for the key keeps the initial value of true when nothing was stored.
    if (store.contains(SettingsKeys::cleanFillerWords))
        setCleanFillerWords(store.boolean(SettingsKeys::cleanFillerWords));
    // Copied now, so that later calls of setMainWindowFrame do not change what
    // takeWindowFrameAtStart hands out.
    windowFrameAtStart_ = mainWindowFrame();
}

// Every assignment writes the store and announces itself, also when nothing changes.

void SettingsArea::store(bool& member, bool value, std::string_view key, Signal changed)
{
    // Member and store are both set before the signal, so a slot that reads either finds the new
    // value.
    member = value;
    services_.environment.settings->setBoolean(key, value);
    emit(this->*changed)();
}

void SettingsArea::store(std::string& member, std::string value, std::string_view key, Signal changed)
{
    member = std::move(value);
    // Reads the member because `value` has been moved from.
    services_.environment.settings->setString(key, member);
    emit(this->*changed)();
}

template <typename Enumeration>
void SettingsArea::storeRaw(Enumeration& member, Enumeration value, std::string_view key, Signal changed)
{
    // The store receives the raw text, the same form that load turns back with fromRawValue.
    member = value;
    services_.environment.settings->setString(key, rawValue(value));
    emit(this->*changed)();
}

void SettingsArea::setOfflineMode(bool value)
{
    store(isOfflineMode_, value, SettingsKeys::offlineMode, &SettingsArea::isOfflineModeChanged);
}

void SettingsArea::toggleOfflineMode()
{
    setOfflineMode(!isOfflineMode_);
}

void SettingsArea::setThemeMode(ThemeMode value)
{
    storeRaw(themeMode_, value, SettingsKeys::themeMode, &SettingsArea::themeModeChanged);
}

void SettingsArea::setAccentColorName(std::string value)
{
    store(accentColorName_, std::move(value), SettingsKeys::accentColor, &SettingsArea::accentColorNameChanged);
}

QColor SettingsArea::accentColor() const
{
    return colorForName(accentColorName_);
}

void SettingsArea::setAutoRecordMeetings(bool value)
{
    store(autoRecordMeetings_, value, SettingsKeys::autoRecordMeetings, &SettingsArea::autoRecordMeetingsChanged);
}

void SettingsArea::setLaunchAtLogin(bool value)
{
    // The member is not set to `value` here: settleLoginItem stores what it finds afterwards.
    // False marks a user's action, for which a failure raises the alert each time.
    settleLoginItem(value, false);
}

void SettingsArea::settleLoginItem(bool wanted, bool atStartUp)
{
    const LoginItem& item = *services_.environment.loginItem;
    SettingsStore& settings = *services_.environment.settings;
    // Switched off in the desktop's own settings since: a start follows that
    // and leaves the desktop's entry as it is.
    if (atStartUp && item.isTurnedOffByDesktop()) {
        // Returns before apply, which with `wanted` true would rewrite the entry and undo the
        // user's choice in the desktop.
        store(launchAtLogin_, false, SettingsKeys::launchAtLogin, &SettingsArea::launchAtLoginChanged);
        return;
    }
    const auto failure = item.apply(wanted);
    // Asked only after apply, so it reflects the entry as the attempt left it, failed or not.
    const bool present = item.isPresent();
    // Success clears the mark, so a new failure at a later start is told again.
    if (!failure) {
        if (settings.contains(SettingsKeys::loginItemFailureTold))
            settings.remove(SettingsKeys::loginItemFailureTold);
    } else if (!atStartUp || !settings.boolean(SettingsKeys::loginItemFailureTold)) {
        // The wording follows what is on disk and not what was wanted: a failed removal leaves the
        // entry there, so the message says that the switch stays on.
        services_.alert(*failure + (present ? ". Vondrel still starts when you log in, so \"Launch at login\" stays on."
                                            : ". Vondrel does not start when you log in, so \"Launch at login\" stays off."));
        // Also set after a failure the user caused by hand, so the next start with a failure only
        // logs it.
        settings.setBoolean(SettingsKeys::loginItemFailureTold, true);
    } else {
        areas::logger().info("Vondrel: ", *failure);
    }
    // If the write fails and no entry existed, `present` is false and the switch goes back to off.
    // The signal is sent even if the member was false already, which tells a control that shows
    // "on" to read the value again.
    store(launchAtLogin_, present, SettingsKeys::launchAtLogin, &SettingsArea::launchAtLoginChanged);
}

std::optional<SettingsArea::WindowFrame> SettingsArea::mainWindowFrame() const
{
    const SettingsStore& settings = *services_.environment.settings;
    const auto stored = settings.string(SettingsKeys::mainWindowFrame);
    if (!stored)
        return std::nullopt;
    std::istringstream numbers(*stored);
    int x = 0, y = 0, width = 0, height = 0;
    // "10 20 800 600" gives a frame at (10, 20) of 800 by 600. Fewer than four numbers or a size
    // of zero or less give none; a negative x or y is accepted, as on a screen left of the main
    // one.
    if (!(numbers >> x >> y >> width >> height) || width <= 0 || height <= 0)
        return std::nullopt;
    return WindowFrame{QRect(x, y, width, height), settings.boolean(SettingsKeys::mainWindowMaximized)};
}

void SettingsArea::setMainWindowFrame(const WindowFrame& value)
{
    SettingsStore& settings = *services_.environment.settings;
    const QRect& frame = value.frame;
    // The order and the blanks must match what mainWindowFrame reads.
    settings.setString(SettingsKeys::mainWindowFrame, std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " "
            + std::to_string(frame.width()) + " " + std::to_string(frame.height()));
    settings.setBoolean(SettingsKeys::mainWindowMaximized, value.maximized);
}

QString SettingsArea::recordingsFolderDisplay() const
{
    // Calling an empty std::function throws, so until setRecordingsFolderAccess has been called
    // the text is empty.
    if (!recordingsFolder_.current)
        return {};
    return QString::fromStdString(homeAbbreviatedPath(recordingsFolder_.current().string()));
}

QString SettingsArea::recordingsFolderPath() const
{
    if (!recordingsFolder_.current)
        return {};
    return QString::fromStdString(recordingsFolder_.current().string());
}

QUrl SettingsArea::chooseFolder(const QString& title, const QString& message) const
{
    const auto folder = services_.environment.openPanel->choose({title.toStdString(), message.toStdString(), true});
    return folder ? QUrl::fromLocalFile(QString::fromStdString(folder->string())) : QUrl();
}

void SettingsArea::openFolder(const QString& path) const
{
    if (path.isEmpty())
        return;
    const std::string url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
    // The task captures the opener and the URL but not `this`, so it does not depend on this
    // object still being there when it runs. Standard exceptions are caught and logged inside the
    // task.
    services_.background.start("Opening a folder", [opener = services_.environment.urlOpener, url] {
        try {
            if (!opener->open(url))
                areas::logger().info("Nothing opened the folder " + url);
        } catch (const std::exception& error) {
            areas::logger().info("Could not open the folder " + url + ": " + error.what());
        }
    });
}

bool SettingsArea::changeRecordingsFolder(const QString& path)
{
    // A missing callback counts as a refused change: false, and no signal. After a success one
    // signal refreshes both the short and the full form of the path.
    if (!recordingsFolder_.change || !recordingsFolder_.change(std::filesystem::path(path.toStdString())))
        return false;
    emit recordingsFolderChanged();
    return true;
}

QVariantList SettingsArea::settingsTabs() const
{
    QVariantList tabs;
    // The order of allCases is the order in the sidebar. The raw value is passed with its length,
    // so it need not end in a null character.
    for (const SettingsTab tab : allCases<SettingsTab>)
        tabs << QVariantMap{{"id", QString::fromUtf8(rawValue(tab).data(), qsizetype(rawValue(tab).size()))},
            {"label", label(tab)}, {"icon", icon(tab)}, {"tint", tint(tab)}};
    return tabs;
}

QVariantMap SettingsArea::mcpSetup() const
{
    // Built anew on each call, so a changed server path is picked up without a restart.
    const MCPSetup setup(*services_.environment.settings);
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    // Indexed by the enumerator's value, so the order must stay that of MCPSetup::Status: ready is
    // 0, notFound 1, unusable 2. A new status needs its name here at the same place, or the index
    // runs past the end.
    static constexpr const char* statuses[] = {"ready", "notFound", "unusable"};
    QVariantMap map{{"serverScriptPath", text(setup.serverScriptPath())}, {"displayPath", text(setup.displayPath())},
        {"status", statuses[static_cast<int>(setup.status())]}, {"statusText", text(setup.statusText())}};
    // For an unusable path this key and the two below are left out of the map rather than set to
    // an empty text.
    if (const auto config = setup.desktopConfig())
        map.insert("desktopConfig", text(*config));
    if (const auto command = setup.claudeCodeCommand())
        map.insert("claudeCodeCommand", text(*command));
    if (const auto command = setup.startCommand())
        map.insert("startCommand", text(*command));
    return map;
}

void SettingsArea::repairLoginItem()
{
    // load must have run before: launchAtLogin_ starts as false, and settling with false would
    // remove an existing entry.
    settleLoginItem(launchAtLogin_, true);
}

void SettingsArea::setUserName(std::string value)
{
    store(userName_, std::move(value), SettingsKeys::userName, &SettingsArea::userNameChanged);
}

void SettingsArea::setTranscriptionTier(TranscriptionTier value)
{
    storeRaw(transcriptionTier_, value, TranscriptionTiers::defaultsKey, &SettingsArea::transcriptionTierChanged);
}

void SettingsArea::setTranscriptionLanguage(TranscriptionLanguage value)
{
    storeRaw(transcriptionLanguage_, value, TranscriptionLanguages::defaultsKey, &SettingsArea::transcriptionLanguageChanged);
}

void SettingsArea::setAISummaryModel(AISummaryModel value)
{
    storeRaw(aiSummaryModel_, value, AISummaryModels::defaultsKey, &SettingsArea::aiSummaryModelChanged);
}

void SettingsArea::setCleanFillerWords(bool value)
{
    store(cleanFillerWords_, value, SettingsKeys::cleanFillerWords, &SettingsArea::cleanFillerWordsChanged);
}

void SettingsArea::setRecordingMode(RecordingMode value)
{
    storeRaw(recordingMode_, value, RecordingModes::defaultsKey, &SettingsArea::recordingModeChanged);
}

// ---- QML forms -----------------------------------------------------------------------------

QString SettingsArea::themeModeRaw() const { return qml::toQString(rawValue(themeMode_)); }

void SettingsArea::setThemeModeRaw(const QString& text)
{
    // The text is converted first and the value handed to the ordinary setter, so a change from
    // QML is stored and announced just like one from C++. The other Raw setters work the same way.
    qml::applyRawValue(text, fromRawValue<ThemeMode>, [this](auto value) { setThemeMode(value); });
}

QString SettingsArea::accentColorNameText() const { return QString::fromStdString(accentColorName_); }
void SettingsArea::setAccentColorNameText(const QString& text) { setAccentColorName(text.toStdString()); }
QString SettingsArea::userNameText() const { return QString::fromStdString(userName_); }
void SettingsArea::setUserNameText(const QString& text) { setUserName(text.toStdString()); }
// QML sees the same raw text that the store holds, not a label meant for display.
QString SettingsArea::transcriptionTierRaw() const { return qml::toQString(rawValue(transcriptionTier_)); }

void SettingsArea::setTranscriptionTierRaw(const QString& text)
{
    qml::applyRawValue(text, fromRawValue<TranscriptionTier>, [this](auto value) { setTranscriptionTier(value); });
}

QString SettingsArea::transcriptionLanguageRaw() const { return qml::toQString(rawValue(transcriptionLanguage_)); }

void SettingsArea::setTranscriptionLanguageRaw(const QString& text)
{
    qml::applyRawValue(text, fromRawValue<TranscriptionLanguage>, [this](auto value) { setTranscriptionLanguage(value); });
}

bool SettingsArea::offlineBlocksSummaryModel() const
{
    // Worked out from both members on each call, so a change of the offline switch or of the model
    // counts at once.
    return isOfflineMode_ && !isLocal(aiSummaryModel_);
}

QString SettingsArea::aiSummaryModelRaw() const { return qml::toQString(rawValue(aiSummaryModel_)); }

void SettingsArea::setAISummaryModelRaw(const QString& text)
{
    qml::applyRawValue(text, fromRawValue<AISummaryModel>, [this](auto value) { setAISummaryModel(value); });
}

QString SettingsArea::recordingModeRaw() const { return qml::toQString(rawValue(recordingMode_)); }

void SettingsArea::setRecordingModeRaw(const QString& text)
{
    qml::applyRawValue(text, fromRawValue<RecordingMode>, [this](auto value) { setRecordingMode(value); });
}

} // namespace vondrel
