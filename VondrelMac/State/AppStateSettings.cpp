/*
 * Changes the user's settings and the calendar choice. A setter updates the value held in memory,
 * writes it to the settings store, brings dependent parts into line and emits its signal last, so
 * that a slot reading the state finds the new value everywhere. Code that assigns the fields
 * directly would skip the store and the signal.
 */
#include "VondrelMac/State/AppState.h"

#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/State/AppStateEnvironment.h"
#include "VondrelMac/State/DisplayUtilities.h"
#include "VondrelMac/State/TextGenerationBackend.h"

namespace vondrel {

// ---- Settings: every assignment writes the store, also when nothing changes ----------------

void AppState::setOfflineMode(bool value)
{
    // The model manager is told only if it exists, whereas the interceptor is set on every call.
    settingValues_.isOfflineMode = value;
    environment_->settings->setBoolean(SettingsKeys::offlineMode, value);
    if (ai_.localModelManager)
        ai_.localModelManager->setIsOfflineMode(value);
    // The interceptor follows every change, so that no switch leaves the two apart.
    NetworkInterceptor::setOfflineMode(value);
    emit isOfflineModeChanged();
}

void AppState::setThemeMode(ThemeMode value)
{
    settingValues_.themeMode = value;
    environment_->settings->setString(SettingsKeys::themeMode, rawValue(value));
    emit themeModeChanged();
}

void AppState::setAccentColorName(std::string value)
{
    settingValues_.accentColorName = std::move(value);
    // The argument has been moved from, so the store is given the member.
    environment_->settings->setString(SettingsKeys::accentColor, settingValues_.accentColorName);
    emit accentColorNameChanged();
}

QColor AppState::accentColor() const
{
    // The colour is worked out from the name on each call; no second copy can fall behind
    // setAccentColorName.
    return colorForName(settingValues_.accentColorName);
}

void AppState::setAutoRecordMeetings(bool value)
{
    settingValues_.autoRecordMeetings = value;
    environment_->settings->setBoolean(SettingsKeys::autoRecordMeetings, value);
    emit autoRecordMeetingsChanged();
}

void AppState::setLaunchAtLogin(bool value)
{
    settingValues_.launchAtLogin = value;
    environment_->settings->setBoolean(SettingsKeys::launchAtLogin, value);
    emit launchAtLoginChanged();
}

void AppState::setUserName(std::string value)
{
    settingValues_.userName = std::move(value);
    environment_->settings->setString(SettingsKeys::userName, settingValues_.userName);
    emit userNameChanged();
}

void AppState::setTranscriptionTier(TranscriptionTier value)
{
    settingValues_.transcriptionTier = value;
    environment_->settings->setString(TranscriptionTiers::defaultsKey, rawValue(value));
    // The tier picks the model: the next transcription loads the new one.
    processing_.whisperLoaded = false;
    emit transcriptionTierChanged();
}

void AppState::setTranscriptionLanguage(TranscriptionLanguage value)
{
    settingValues_.transcriptionLanguage = value;
    environment_->settings->setString(TranscriptionLanguages::defaultsKey, rawValue(value));
    // The language is part of the model name too, so a loaded model no longer counts. The engine
    // object stays; loadTranscriptionModel sees the cleared flag and loads again. A load still
    // running for the old name does not set the flag, because that method compares names when it
    // finishes.
    processing_.whisperLoaded = false;
    emit transcriptionLanguageChanged();
}

void AppState::setAISummaryModel(AISummaryModel value)
{
    settingValues_.aiSummaryModel = value;
    environment_->settings->setString(AISummaryModels::defaultsKey, rawValue(value));
    // The backend is used without a null check, so it must exist before this setter is called.
    ai_.backend->dropCloudClients();
    emit aiSummaryModelChanged();
}

void AppState::setCleanFillerWords(bool value)
{
    settingValues_.cleanFillerWords = value;
    environment_->settings->setBoolean(SettingsKeys::cleanFillerWords, value);
    emit cleanFillerWordsChanged();
}

void AppState::setRecordingMode(RecordingMode value)
{
    settingValues_.recordingMode = value;
    environment_->settings->setString(RecordingModes::defaultsKey, rawValue(value));
    emit recordingModeChanged();
}

void AppState::toggleOfflineMode()
{
    // Goes through the setter, so that store, model manager, interceptor and signal all follow.
    setOfflineMode(!settingValues_.isOfflineMode);
}

// ---- Calendar ------------------------------------------------------------------------------

void AppState::setEnabledCalendarIDs(std::optional<std::set<std::string>> value)
{
    // No value and an empty set are kept apart: no value removes the key, while an empty set
    // stores an empty array. The set also drops duplicates and sorts: "b", "a", "b" is stored as
    // "a", "b".
    calendar_.enabledIDs = std::move(value);
    if (calendar_.enabledIDs) {
        environment_->settings->setStringArray(
            SettingsKeys::enabledCalendarIDs, std::vector<std::string>(calendar_.enabledIDs->begin(), calendar_.enabledIDs->end()));
    } else {
        environment_->settings->remove(SettingsKeys::enabledCalendarIDs);
    }
    emit enabledCalendarIDsChanged();
}

void AppState::loadEnabledCalendarIDs()
{
    // Without a stored list the current choice stays and no signal is sent. With one, the setter
    // writes the same ids back and emits the signal.
    if (auto stored = environment_->settings->stringArray(SettingsKeys::enabledCalendarIDs))
        setEnabledCalendarIDs(std::set<std::string>(stored->begin(), stored->end()));
}

} // namespace vondrel
