#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "VondrelCore/Qml/QmlSingletonInstances.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/Records/RecordingFolder.h"
#include "VondrelMac/Environment/QmlForms.h"
#include "VondrelMac/State/AppStateInternals.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <QVariantMap>

namespace vondrel {

using appstate::seconds;
using platform::Uuid;

using qml::applyRawValue;
using qml::optionalID;
using qml::optionalText;
using qml::textOrNone;
using qml::toQString;

static_assert(!std::is_default_constructible_v<AppState>, "QML would make its own state rather than call create()");

AppState* AppState::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingletonInstances::instance<AppState>(engine);
}

QVariantList AppState::liveSuggestionsForQml() const
{
    QVariantList list;
    for (const auto& s : live_.suggestions)
        list << QVariantMap{{"id", QString::fromStdString(s.id.toString())}, {"icon", QString::fromStdString(s.icon)},
            {"category", QString::fromStdString(s.category)}, {"text", QString::fromStdString(s.text)},
            {"timestamp", QString::fromStdString(s.timestamp)}};
    return list;
}

QString AppState::captureModeRaw() const { return toQString(rawValue(recording_.captureMode)); }

void AppState::setCaptureModeRaw(const QString& raw)
{
    applyRawValue(raw, fromRawValue<CaptureMode>, [this](auto value) { setCaptureMode(value); });
}

QString AppState::calendarBannerPhaseText() const
{
    if (!calendar_.bannerPhase)
        return {};
    return *calendar_.bannerPhase == CalendarBannerPhase::ask ? QStringLiteral("ask") : QStringLiteral("pick");
}

QStringList AppState::enabledCalendarIDsForQml() const
{
    QStringList list;
    if (calendar_.enabledIDs)
        for (const auto& id : *calendar_.enabledIDs)
            list << QString::fromStdString(id);
    return list;
}

QString AppState::autoRecordEventIDText() const { return optionalText(calendar_.autoRecordEventID); }

QVariantList AppState::audioLevelsForQml() const
{
    QVariantList list;
    for (float level : live_.audioLevels)
        list << level;
    return list;
}

} // namespace vondrel
