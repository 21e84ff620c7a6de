#pragma once

#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelMac/State/ThemeMode.h"

#include <string>

namespace vondrel {

// The user's settings as the state holds them; the setters write them to the settings store.
struct SettingsValues {
    bool isOfflineMode = false;
    ThemeMode themeMode = ThemeMode::system;
    std::string accentColorName;
    bool autoRecordMeetings = false;
    bool launchAtLogin = false;
    std::string userName;
    TranscriptionTier transcriptionTier = TranscriptionTier::best;
    TranscriptionLanguage transcriptionLanguage = TranscriptionLanguage::english;
    AISummaryModel aiSummaryModel = AISummaryModel::localBest;
    bool cleanFillerWords = true;
    RecordingMode recordingMode = RecordingMode::saveRecording;
    bool hasCompletedOnboarding = false;
};

} // namespace vondrel
