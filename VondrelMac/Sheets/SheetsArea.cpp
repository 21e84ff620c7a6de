/*
 * Keeps the state of the sheets over the main window and turns each change into a signal for QML.
 * Problems enter through tell, which sends an awaited one to the alert and puts the others in
 * notice_, one line per cause. Dismissing the notice moves its causes to toldCauses_, where they
 * stay silent until mend erases them. A cause is therefore in notice_ or toldCauses_, not in both.
 */
#include "VondrelMac/Sheets/SheetsArea.h"

#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelMac/Areas/QmlForms.h"

#include <QMetaProperty>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace vondrel {

using areas::assign;

SheetsArea::SheetsArea(QObject* parent)
    : QObject(parent)
{
}

void SheetsArea::raiseLater(const QString& flag, int milliseconds)
{
    // The name is resolved now, not when the timer fires, so an unknown one starts no timer.
    const int index = metaObject()->indexOfProperty(flag.toUtf8().constData());
    if (index < 0)
        return;
    const QMetaProperty property = metaObject()->property(index);
    // Both halves matter: alertIsNotice is a bool without a setter, and alertMessage has a setter
    // but is text.
    if (property.metaType().id() != QMetaType::Bool || !property.isWritable())
        return;
    // With this as the context object, the call is dropped if the area is destroyed first. The
    // write runs the property's setter, so the change signal is sent as usual.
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
    // The exchange above has already cleared alertIsNotice_, so a listener that reads it on this
    // signal gets the title of a problem.
    assign(this, alertMessage_, std::move(value), &SheetsArea::alertMessageChanged);
}

void SheetsArea::setNotice(std::string message)
{
    // The same words shown as a problem do not stop here, because the title still has to change.
    if (alertIsNotice_ && alertMessage_ == message)
        return;
    // Both fields are set before the one signal that announces them both.
    alertIsNotice_ = true;
    alertMessage_ = std::move(message);
    emit alertMessageChanged();
}
void SheetsArea::setShowRestartOnboardingConfirmation(bool value)
{
    assign(this, showRestartOnboardingConfirmation_, value, &SheetsArea::showRestartOnboardingConfirmationChanged);
}

void SheetsArea::tell(Problem problem)
{
    if (problem.awaited) {
        setAlertMessage(std::move(problem.alert));
        return;
    }
    const auto shown = std::ranges::find(notice_, problem.cause, &NoticeLine::cause);
    if (shown != notice_.end()) {
        // The set refuses a meeting it already holds, so a repeated failure of one meeting neither
        // raises the count nor signals. The line keeps the text and fix it was first told with.
        if (problem.meeting && shown->meetings.insert(*problem.meeting).second)
            emit noticeChanged();
        return;
    }
    if (toldCauses_.contains(problem.cause))
        return;
    // The cause is moved out only here, after both lookups have used it.
    NoticeLine line{std::move(problem.cause), std::move(problem.line), std::move(problem.fix), {}};
    if (problem.meeting)
        line.meetings.insert(*problem.meeting);
    notice_.push_back(std::move(line));
    emit noticeChanged();
}

std::string SheetsArea::noticeText() const
{
    std::string text;
    for (const QVariant& line : noticeLines())
        text += (text.empty() ? "" : "\n") + line.toMap().value(QStringLiteral("text")).toString().toStdString();
    return text;
}

QVariantList SheetsArea::noticeLines() const
{
    QVariantList lines;
    for (const NoticeLine& line : notice_) {
        std::string text = line.line;
        // One meeting adds nothing; with two, "Summary failed" becomes "Summary failed (2
        // meetings)".
        if (line.meetings.size() > 1)
            text += " (" + std::to_string(line.meetings.size()) + " meetings)";
        lines.append(QVariantMap{{QStringLiteral("text"), QString::fromStdString(text)},
            {QStringLiteral("fix"), QString::fromStdString(line.fix)}, {QStringLiteral("fixLabel"), fixLabel(line.fix)}});
    }
    return lines;
}

void SheetsArea::dismissNotice()
{
    if (notice_.empty())
        return;
    // The causes must be copied before the clear, or the next failure would bring the dismissed
    // line back.
    for (const NoticeLine& line : notice_)
        toldCauses_.insert(line.cause);
    notice_.clear();
    emit noticeChanged();
}

void SheetsArea::mend(std::string_view cause)
{
    // Plain prefix match: "ai" mends "ai/key" but also "aid", and an empty cause mends everything.
    // Erasing told causes needs no signal, as they are not on screen.
    std::erase_if(toldCauses_, [&](const std::string& told) { return told.starts_with(cause); });
    if (std::erase_if(notice_, [&](const NoticeLine& line) { return line.cause.starts_with(cause); }) > 0)
        emit noticeChanged();
}

QString SheetsArea::fixLabel(std::string_view fix)
{
    if (fix == "modelHub")
        return QStringLiteral("Open Model Hub");
    if (fix == "settings" || fix == "apiKey")
        return QStringLiteral("Open Settings");
    return {};
}

void SheetsArea::openFix(const QString& fix)
{
    if (fix == QLatin1String("modelHub")) {
        setShowModelHub(true);
        return;
    }
    // The key field opens in Settings → Models, where the key is kept.
    setSettingsFocus(fix == QLatin1String("apiKey") ? fix : QString());
    // The focus is set first so that the window finds it when it opens. For a fix other than
    // "apiKey" it is set empty, which clears one left from before.
    setShowSettings(true);
}

void SheetsArea::setSettingsFocus(const QString& value)
{
    assign(this, settingsFocus_, value, &SheetsArea::settingsFocusChanged);
}

QString SheetsArea::alertMessageText() const { return qml::optionalText(alertMessage_); }
void SheetsArea::setAlertMessageText(const QString& text) { setAlertMessage(qml::textOrNone(text)); }

} // namespace vondrel
