#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "VondrelCore/Qml/QmlSingletonInstances.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/Records/Recipe.h"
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

QString AppState::transcribingRecordingIDText() const { return optionalID(processing_.transcribingRecordingID); }
QString AppState::transcriptionStatusText() const { return optionalText(processing_.transcriptionStatus); }
QString AppState::modelDownloadStatusText() const { return optionalText(processing_.modelDownloadStatus); }
QString AppState::renamingRecordingIDText() const { return optionalID(processing_.renamingRecordingID); }
QString AppState::captureModeRaw() const { return toQString(rawValue(recording_.captureMode)); }

void AppState::setCaptureModeRaw(const QString& raw)
{
    applyRawValue(raw, fromRawValue<CaptureMode>, [this](auto value) { setCaptureMode(value); });
}

QVariantList AppState::recipesForQml() const
{
    QVariantList list;
    for (const auto& r : library_->recipes())
        list << QVariantMap{{"id", QString::fromStdString(r.id.toString())}, {"name", QString::fromStdString(r.name)},
            {"icon", QString::fromStdString(r.icon)}, {"prompt", QString::fromStdString(r.prompt)},
            {"category", QString::fromStdString(r.category)}, {"isBuiltIn", r.isBuiltIn},
            {"createdAt", seconds(r.createdAt)}};
    return list;
}

QString AppState::recipeOutputText() const { return optionalText(knowledge_.recipeOutput); }
QString AppState::activeRecipeIDText() const { return optionalID(knowledge_.activeRecipeID); }

QString AppState::chatInputText() const { return QString::fromStdString(knowledge_.chatInput); }
void AppState::setChatInputText(const QString& text) { setChatInput(text.toStdString()); }

QVariantList AppState::audioLevelsForQml() const
{
    QVariantList list;
    for (float level : live_.audioLevels)
        list << level;
    return list;
}

QString AppState::chatScopeRaw() const { return toQString(rawValue(knowledge_.chatScope)); }

void AppState::setChatScopeRaw(const QString& raw)
{
    applyRawValue(raw, fromRawValue<ChatScope>, [this](auto value) { setChatScope(value); });
}

} // namespace vondrel
