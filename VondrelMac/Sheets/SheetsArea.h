#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace vondrel {

// Which sheets are open over the main window, and the alert it shows.
class SheetsArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.sheets")
    Q_PROPERTY(bool showModelHub READ showModelHub WRITE setShowModelHub NOTIFY showModelHubChanged)
    Q_PROPERTY(bool showNetworkActivity READ showNetworkActivity WRITE setShowNetworkActivity NOTIFY showNetworkActivityChanged)
    Q_PROPERTY(bool showMCPConfig READ showMCPConfig WRITE setShowMCPConfig NOTIFY showMCPConfigChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(bool showSpeakerManager READ showSpeakerManager WRITE setShowSpeakerManager NOTIFY showSpeakerManagerChanged)
    Q_PROPERTY(bool showRecipeSheet READ showRecipeSheet WRITE setShowRecipeSheet NOTIFY showRecipeSheetChanged)
    Q_PROPERTY(QString alertMessage READ alertMessageText WRITE setAlertMessageText NOTIFY alertMessageChanged)
    // The message reports something done, not a problem.
    Q_PROPERTY(bool alertIsNotice READ alertIsNotice NOTIFY alertMessageChanged)
    // The window asks "Restart onboarding?" while this is set; its answer clears it.
    Q_PROPERTY(bool showRestartOnboardingConfirmation READ showRestartOnboardingConfirmation WRITE
            setShowRestartOnboardingConfirmation NOTIFY showRestartOnboardingConfirmationChanged)

public:
    explicit SheetsArea(QObject* parent = nullptr);
    // Sets the Boolean flag `flag` (a property name such as "showModelHub")
    // `milliseconds` from now. The timer belongs to this area, so it still
    // fires after the screen that asked has closed. Unknown names do nothing.
    Q_INVOKABLE void raiseLater(const QString& flag, int milliseconds);

    bool showModelHub() const { return showModelHub_; }
    void setShowModelHub(bool value);
    bool showNetworkActivity() const { return showNetworkActivity_; }
    void setShowNetworkActivity(bool value);
    bool showMCPConfig() const { return showMCPConfig_; }
    void setShowMCPConfig(bool value);
    bool showSettings() const { return showSettings_; }
    void setShowSettings(bool value);
    bool showSpeakerManager() const { return showSpeakerManager_; }
    void setShowSpeakerManager(bool value);
    bool showRecipeSheet() const { return showRecipeSheet_; }
    void setShowRecipeSheet(bool value);
    // The message the window shows; none when nothing is to be said.
    const std::optional<std::string>& alertMessage() const { return alertMessage_; }
    void setAlertMessage(std::optional<std::string> value);
    QString alertMessageText() const;
    void setAlertMessageText(const QString& text);
    bool alertIsNotice() const { return alertIsNotice_; }
    // Shows a message that reports success, titled as such.
    void setNotice(std::string message);
    bool showRestartOnboardingConfirmation() const { return showRestartOnboardingConfirmation_; }
    void setShowRestartOnboardingConfirmation(bool value);
    // Onboarding starts again only once the user confirms: the set-up step
    // chooses the transcription quality and summary model anew.
    Q_INVOKABLE void confirmRestartOnboarding() { setShowRestartOnboardingConfirmation(true); }

signals:
    void showModelHubChanged();
    void showNetworkActivityChanged();
    void showMCPConfigChanged();
    void showSettingsChanged();
    void showSpeakerManagerChanged();
    void showRecipeSheetChanged();
    void alertMessageChanged();
    void showRestartOnboardingConfirmationChanged();

private:
    bool showModelHub_{};
    bool showNetworkActivity_{};
    bool showMCPConfig_{};
    bool showSettings_{};
    bool showSpeakerManager_{};
    bool showRecipeSheet_{};
    std::optional<std::string> alertMessage_{};
    bool alertIsNotice_{};
    bool showRestartOnboardingConfirmation_{};
};

} // namespace vondrel
