#pragma once

#include "VondrelMac/Areas/AreaSupport.h"

#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelMac/Settings/ThemeMode.h"

#include <QColor>
#include <QRect>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vondrel {

// The user's settings: each assignment is written to the settings store, also when nothing changes.
class ColorSchemePreference;

class SettingsArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.settings")
    Q_PROPERTY(bool isOfflineMode READ isOfflineMode NOTIFY isOfflineModeChanged)
    Q_PROPERTY(QString themeMode READ themeModeRaw WRITE setThemeModeRaw NOTIFY themeModeChanged)
    Q_PROPERTY(QString accentColorName READ accentColorNameText WRITE setAccentColorNameText NOTIFY accentColorNameChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY accentColorNameChanged)
    Q_PROPERTY(bool autoRecordMeetings READ autoRecordMeetings WRITE setAutoRecordMeetings NOTIFY autoRecordMeetingsChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(QString userName READ userNameText WRITE setUserNameText NOTIFY userNameChanged)
    Q_PROPERTY(QString transcriptionTier READ transcriptionTierRaw WRITE setTranscriptionTierRaw NOTIFY transcriptionTierChanged)
    Q_PROPERTY(QString transcriptionLanguage READ transcriptionLanguageRaw WRITE setTranscriptionLanguageRaw NOTIFY transcriptionLanguageChanged)
    Q_PROPERTY(QString aiSummaryModel READ aiSummaryModelRaw WRITE setAISummaryModelRaw NOTIFY aiSummaryModelChanged)
    Q_PROPERTY(bool cleanFillerWords READ cleanFillerWords WRITE setCleanFillerWords NOTIFY cleanFillerWordsChanged)
    Q_PROPERTY(QString recordingMode READ recordingModeRaw WRITE setRecordingModeRaw NOTIFY recordingModeChanged)
    // The desktop's preference, which the System theme follows.
    Q_PROPERTY(bool systemIsDark READ systemIsDark NOTIFY systemIsDarkChanged)
    // The recordings folder as it is set now, with a leading home folder written "~".
    Q_PROPERTY(QString recordingsFolderDisplay READ recordingsFolderDisplay NOTIFY recordingsFolderChanged)
    // The same folder's full path.
    Q_PROPERTY(QString recordingsFolderPath READ recordingsFolderPath NOTIFY recordingsFolderChanged)
    // The settings window's tabs in sidebar order: id (the raw value), label, icon, tint.
    Q_PROPERTY(QVariantList settingsTabs READ settingsTabs CONSTANT)

public:
    SettingsArea(AreaServices services, QObject* parent = nullptr);
    ~SettingsArea() override;

    // Reads the stored values; the language and the offline switch are
    // written back. A user name never set is the first word of the
    // account's full name ("there" without one).
    void load(const std::string& accountFullName);

    bool isOfflineMode() const { return isOfflineMode_; }
    // Writes "vondrel.offlineMode"; whoever follows the switch (the local
    // model manager, the request interceptor) listens to the change.
    Q_INVOKABLE void setOfflineMode(bool value);
    Q_INVOKABLE void toggleOfflineMode();
    // Offline mode is on and the chosen summary model is a cloud one: no AI
    // request is made (every flow that asks the summary model checks this).
    bool offlineBlocksSummaryModel() const;
    ThemeMode themeMode() const { return themeMode_; }
    void setThemeMode(ThemeMode value);
    QString themeModeRaw() const;
    void setThemeModeRaw(const QString& text);
    const std::string& accentColorName() const { return accentColorName_; }
    void setAccentColorName(std::string value);
    // "violet", "mustard" and "mint" have their own colours; every other name is coral.
    QColor accentColor() const;
    QString accentColorNameText() const;
    void setAccentColorNameText(const QString& text);
    bool autoRecordMeetings() const { return autoRecordMeetings_; }
    void setAutoRecordMeetings(bool value);
    bool launchAtLogin() const { return launchAtLogin_; }
    // Writes or removes the autostart entry, then stores what is on disk
    // (see settleLoginItem).
    void setLaunchAtLogin(bool value);
    // At start-up: the autostart entry made to match the setting (a moved
    // program leaves a stale one), then the setting stored as the entry is.
    void repairLoginItem();
    const std::string& userName() const { return userName_; }
    void setUserName(std::string value);
    QString userNameText() const;
    void setUserNameText(const QString& text);
    TranscriptionTier transcriptionTier() const { return transcriptionTier_; }
    // The tier and the language pick the Whisper model: a change makes the
    // next transcription load the new one.
    void setTranscriptionTier(TranscriptionTier value);
    QString transcriptionTierRaw() const;
    void setTranscriptionTierRaw(const QString& text);
    TranscriptionLanguage transcriptionLanguage() const { return transcriptionLanguage_; }
    void setTranscriptionLanguage(TranscriptionLanguage value);
    QString transcriptionLanguageRaw() const;
    void setTranscriptionLanguageRaw(const QString& text);
    AISummaryModel aiSummaryModel() const { return aiSummaryModel_; }
    // A change drops the cached cloud clients, so the next request builds them for the new model.
    void setAISummaryModel(AISummaryModel value);
    QString aiSummaryModelRaw() const;
    void setAISummaryModelRaw(const QString& text);
    bool cleanFillerWords() const { return cleanFillerWords_; }
    void setCleanFillerWords(bool value);
    RecordingMode recordingMode() const { return recordingMode_; }
    void setRecordingMode(RecordingMode value);
    QString recordingModeRaw() const;
    void setRecordingModeRaw(const QString& text);
    bool systemIsDark() const;

    // What the recordings folder is, and how it changes: the library's, as
    // AppState wires them.
    struct RecordingsFolderAccess {
        std::function<std::filesystem::path()> current;
        std::function<bool(const std::filesystem::path&)> change;
    };
    void setRecordingsFolderAccess(RecordingsFolderAccess access) { recordingsFolder_ = std::move(access); }
    QString recordingsFolderDisplay() const;
    QString recordingsFolderPath() const;
    // Hands the folder to the desktop's file manager off the GUI thread; a
    // folder that is missing or that nothing opens is only logged.
    Q_INVOKABLE void openFolder(const QString& path) const;
    // Asks for a folder in the desktop's open panel, a window of its own
    // above the one that asked (the settings sheet within the main window
    // cannot hide it); `message` explains what the folder is for. The
    // chosen folder as a file URL; an empty URL when cancelled.
    Q_INVOKABLE QUrl chooseFolder(const QString& title, const QString& message) const;
    // The folder is created and written to first; one that cannot be used
    // raises the alert, keeps the old folder and gives false.
    Q_INVOKABLE bool changeRecordingsFolder(const QString& path);

    // The main window as it was left: its place and size in normal use (the
    // frame under a maximised window) and whether it was maximised. None
    // before it was first kept, or when the stored frame is unreadable.
    struct WindowFrame {
        QRect frame;
        bool maximized = false;
        bool operator==(const WindowFrame&) const = default;
    };
    std::optional<WindowFrame> mainWindowFrame() const;
    void setMainWindowFrame(const WindowFrame& value);
    // The frame stored when the settings were loaded, handed out once: the
    // window that opens at the start comes back as it was left, and none
    // made later in the same run takes it over.
    std::optional<WindowFrame> takeWindowFrameAtStart() { return std::exchange(windowFrameAtStart_, std::nullopt); }

    QVariantList settingsTabs() const;
    // The MCP sheet's texts, looked up afresh: serverScriptPath, displayPath,
    // status ("ready", "notFound", "unusable"), statusText, and (for a usable
    // path only) desktopConfig, claudeCodeCommand and startCommand.
    Q_INVOKABLE QVariantMap mcpSetup() const;

signals:
    void isOfflineModeChanged();
    void themeModeChanged();
    void accentColorNameChanged();
    void autoRecordMeetingsChanged();
    void launchAtLoginChanged();
    void userNameChanged();
    void transcriptionTierChanged();
    void transcriptionLanguageChanged();
    void aiSummaryModelChanged();
    void cleanFillerWordsChanged();
    void recordingModeChanged();
    void systemIsDarkChanged();
    void recordingsFolderChanged();

private:
    using Signal = void (SettingsArea::*)();
    void store(bool& member, bool value, std::string_view key, Signal changed);
    void store(std::string& member, std::string value, std::string_view key, Signal changed);
    template <typename Enumeration>
    void storeRaw(Enumeration& member, Enumeration value, std::string_view key, Signal changed);
    // The one rule of the login entry and its switch: the entry is brought in
    // line with `wanted`, then the switch stores whether an entry is there,
    // so the two agree whatever the attempt did. A failure is told, with what
    // the switch now says; at start-up only when it was not told before, so
    // an entry that stays unchangeable does not raise the alert at every start.
    void settleLoginItem(bool wanted, bool atStartUp);

    AreaServices services_;
    bool isOfflineMode_ = false;
    ThemeMode themeMode_ = ThemeMode::system;
    std::string accentColorName_{};
    bool autoRecordMeetings_{};
    bool launchAtLogin_{};
    std::string userName_{};
    TranscriptionTier transcriptionTier_ = TranscriptionTier::best;
    TranscriptionLanguage transcriptionLanguage_ = TranscriptionLanguage::english;
    AISummaryModel aiSummaryModel_ = AISummaryModel::localBest;
    bool cleanFillerWords_ = true;
    RecordingMode recordingMode_ = RecordingMode::saveRecording;
    std::unique_ptr<ColorSchemePreference> systemColorScheme_;
    RecordingsFolderAccess recordingsFolder_;
    std::optional<WindowFrame> windowFrameAtStart_;
};

} // namespace vondrel
