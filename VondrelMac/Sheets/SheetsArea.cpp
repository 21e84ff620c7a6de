#include "VondrelMac/Sheets/SheetsArea.h"

#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelMac/Areas/QmlForms.h"

#include <QMetaProperty>
#include <QTimer>

#include <utility>

namespace vondrel {

using areas::assign;

SheetsArea::SheetsArea(QObject* parent)
    : QObject(parent)
{
}

void SheetsArea::raiseLater(const QString& flag, int milliseconds)
{
    const int index = metaObject()->indexOfProperty(flag.toUtf8().constData());
    if (index < 0)
        return;
    const QMetaProperty property = metaObject()->property(index);
    if (property.metaType().id() != QMetaType::Bool || !property.isWritable())
        return;
    QTimer::singleShot(milliseconds, this, [this, property] { property.write(this, true); });
}

void SheetsArea::setShowModelHub(bool value) { assign(this, showModelHub_, value, &SheetsArea::showModelHubChanged); }
void SheetsArea::setShowNetworkActivity(bool value) { assign(this, showNetworkActivity_, value, &SheetsArea::showNetworkActivityChanged); }
void SheetsArea::setShowMCPConfig(bool value) { assign(this, showMCPConfig_, value, &SheetsArea::showMCPConfigChanged); }
void SheetsArea::setShowSettings(bool value) { assign(this, showSettings_, value, &SheetsArea::showSettingsChanged); }
void SheetsArea::setShowSpeakerManager(bool value) { assign(this, showSpeakerManager_, value, &SheetsArea::showSpeakerManagerChanged); }
void SheetsArea::setShowRecipeSheet(bool value) { assign(this, showRecipeSheet_, value, &SheetsArea::showRecipeSheetChanged); }
void SheetsArea::setAlertMessage(std::optional<std::string> value)
{
    // A problem in the same words as the notice shown still changes its title.
    if (std::exchange(alertIsNotice_, false) && value == alertMessage_) {
        emit alertMessageChanged();
        return;
    }
    assign(this, alertMessage_, std::move(value), &SheetsArea::alertMessageChanged);
}

void SheetsArea::setNotice(std::string message)
{
    if (alertIsNotice_ && alertMessage_ == message)
        return;
    alertIsNotice_ = true;
    alertMessage_ = std::move(message);
    emit alertMessageChanged();
}
void SheetsArea::setShowRestartOnboardingConfirmation(bool value)
{
    assign(this, showRestartOnboardingConfirmation_, value, &SheetsArea::showRestartOnboardingConfirmationChanged);
}

QString SheetsArea::alertMessageText() const { return qml::optionalText(alertMessage_); }
void SheetsArea::setAlertMessageText(const QString& text) { setAlertMessage(qml::textOrNone(text)); }

} // namespace vondrel
