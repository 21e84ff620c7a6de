/*
 * Keeps the set of enabled calendars in step with the settings store and announces each
 * assignment.
 */
#include "VondrelMac/State/AppState.h"

#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "VondrelMac/AI/TextGenerationBackend.h"

namespace vondrel {

// ---- Calendar ------------------------------------------------------------------------------

void AppState::setEnabledCalendarIDs(std::optional<std::set<std::string>> value)
{
    // No set and an empty set differ: the first removes the key and stands for all calendars, the
    // second stores an empty array.
    calendar_.enabledIDs = std::move(value);
    if (calendar_.enabledIDs) {
        environment_->settings->setStringArray(
            SettingsKeys::enabledCalendarIDs, std::vector<std::string>(calendar_.enabledIDs->begin(), calendar_.enabledIDs->end()));
    } else {
        environment_->settings->remove(SettingsKeys::enabledCalendarIDs);
    }
    emit enabledCalendarIDsChanged();
}

// With nothing stored, the set in memory stays as it is and no signal is sent. Stored IDs pass
// through the setter, so they are written back and announced.
void AppState::loadEnabledCalendarIDs()
{
    if (auto stored = environment_->settings->stringArray(SettingsKeys::enabledCalendarIDs))
        setEnabledCalendarIDs(std::set<std::string>(stored->begin(), stored->end()));
}

} // namespace vondrel
