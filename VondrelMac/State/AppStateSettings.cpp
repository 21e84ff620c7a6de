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
    isOfflineMode_ = value;
    environment_->settings->setBoolean(SettingsKeys::offlineMode, value);
    if (localModelManager_)
        localModelManager_->setIsOfflineMode(value);
    // The interceptor follows every change, so that no switch leaves the two apart.
    NetworkInterceptor::setOfflineMode(value);
    emit isOfflineModeChanged();
}

void AppState::setThemeMode(ThemeMode value)
{
    themeMode_ = value;
    environment_->settings->setString(SettingsKeys::themeMode, rawValue(value));
    emit themeModeChanged();
}

void AppState::setAccentColorName(std::string value)
{
    accentColorName_ = std::move(value);
    environment_->settings->setString(SettingsKeys::accentColor, accentColorName_);
    emit accentColorNameChanged();
}

QColor AppState::accentColor() const
{
    return colorForName(accentColorName_);
}

void AppState::setAutoRecordMeetings(bool value)
{
    autoRecordMeetings_ = value;
    environment_->settings->setBoolean(SettingsKeys::autoRecordMeetings, value);
    emit autoRecordMeetingsChanged();
}

void AppState::setLaunchAtLogin(bool value)
{
    launchAtLogin_ = value;
    environment_->settings->setBoolean(SettingsKeys::launchAtLogin, value);
    emit launchAtLoginChanged();
}

void AppState::setUserName(std::string value)
{
    userName_ = std::move(value);
    environment_->settings->setString(SettingsKeys::userName, userName_);
    emit userNameChanged();
}

void AppState::setTranscriptionTier(TranscriptionTier value)
{
    transcriptionTier_ = value;
    environment_->settings->setString(TranscriptionTiers::defaultsKey, rawValue(value));
    // The tier picks the model: the next transcription loads the new one.
    whisperLoaded_ = false;
    emit transcriptionTierChanged();
}

void AppState::setTranscriptionLanguage(TranscriptionLanguage value)
{
    transcriptionLanguage_ = value;
    environment_->settings->setString(TranscriptionLanguages::defaultsKey, rawValue(value));
    whisperLoaded_ = false;
    emit transcriptionLanguageChanged();
}

void AppState::setAISummaryModel(AISummaryModel value)
{
    aiSummaryModel_ = value;
    environment_->settings->setString(AISummaryModels::defaultsKey, rawValue(value));
    backend_->dropCloudClients();
    emit aiSummaryModelChanged();
}

void AppState::setCleanFillerWords(bool value)
{
    cleanFillerWords_ = value;
    environment_->settings->setBoolean(SettingsKeys::cleanFillerWords, value);
    emit cleanFillerWordsChanged();
}

void AppState::setRecordingMode(RecordingMode value)
{
    recordingMode_ = value;
    environment_->settings->setString(RecordingModes::defaultsKey, rawValue(value));
    emit recordingModeChanged();
}

void AppState::toggleOfflineMode()
{
    setOfflineMode(!isOfflineMode_);
}

// ---- Calendar ------------------------------------------------------------------------------

void AppState::setEnabledCalendarIDs(std::optional<std::set<std::string>> value)
{
    enabledCalendarIDs_ = std::move(value);
    if (enabledCalendarIDs_) {
        environment_->settings->setStringArray(
            SettingsKeys::enabledCalendarIDs, std::vector<std::string>(enabledCalendarIDs_->begin(), enabledCalendarIDs_->end()));
    } else {
        environment_->settings->remove(SettingsKeys::enabledCalendarIDs);
    }
    emit enabledCalendarIDsChanged();
}

void AppState::loadEnabledCalendarIDs()
{
    if (auto stored = environment_->settings->stringArray(SettingsKeys::enabledCalendarIDs))
        setEnabledCalendarIDs(std::set<std::string>(stored->begin(), stored->end()));
}

} // namespace vondrel
