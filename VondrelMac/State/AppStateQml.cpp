/*
 * Hands QML the AppState instance that belongs to its engine, so that QML doesn't construct one.
 */
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "VondrelCore/Qml/QmlSingletonInstances.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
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

// Qt uses a default constructor in preference to create(), which is why the assertion above
// protects this function. The instance is looked up by the QML engine; the second argument isn't
// used.
AppState* AppState::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingletonInstances::instance<AppState>(engine);
}


} // namespace vondrel
