#pragma once

// The state with every area's object, for code that reaches several areas.

#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Knowledge/KnowledgeArea.h"
#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Onboarding/OnboardingArea.h"
#include "VondrelMac/Playback/PlaybackArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"
#include "VondrelMac/State/AppState.h"
