#pragma once

#include "VondrelMac/Areas/Problem.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// Which sheets are open over the main window, the alert it shows and its
// quiet notice, and the one rule that chooses between the two.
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
    // The quiet notice: one row a cause ({text, fix, fixLabel}), oldest first.
    Q_PROPERTY(QVariantList noticeLines READ noticeLines NOTIFY noticeChanged)
    // What the settings window opens on, once: "apiKey" (Models, the key
    // field open and focused) or "".
    Q_PROPERTY(QString settingsFocus READ settingsFocus WRITE setSettingsFocus NOTIFY settingsFocusChanged)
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
    // An alert when the user waits on the one action that failed; otherwise
    // the notice: a new cause adds its line (also after ×), a cause already
    // told counts the meeting on its line while shown and stays quiet once
    // put away.
    void tell(Problem problem);
    // The notice's rows as text, one a line.
    std::string noticeText() const;
    QVariantList noticeLines() const;
    // × on the notice: every cause on it has been told.
    Q_INVOKABLE void dismissNotice();
    // The causes named `cause` or starting with it are mended: their lines
    // go, and the next failure of one is told again.
    void mend(std::string_view cause);
    // Where a fix of the notice leads: "modelHub", "settings" or "apiKey".
    Q_INVOKABLE void openFix(const QString& fix);
    static QString fixLabel(std::string_view fix);
    const QString& settingsFocus() const { return settingsFocus_; }
    void setSettingsFocus(const QString& value);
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
    void noticeChanged();
    void settingsFocusChanged();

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
    struct NoticeLine {
        std::string cause;
        std::string line;
        std::string fix;
        std::set<platform::Uuid> meetings;
    };
    std::vector<NoticeLine> notice_;
    // Causes told in this run and put away since.
    std::set<std::string> toldCauses_;
    QString settingsFocus_;
};

} // namespace vondrel
