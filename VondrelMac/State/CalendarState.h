#pragma once

#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Calendar/CalendarInfo.h"
#include "VondrelMac/Records/MeetingBrief.h"
#include "VondrelMac/Calendar/CalendarBannerPhase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondrel {

class CalendarObserver;
class MeetingPopupPanel;
class MenuBarModel;

// The calendar, the meetings listed from it and what they lead to: briefs,
// the meeting popup and the menu-bar extra.
struct CalendarState {
    bool authorized = false;
    std::optional<CalendarBannerPhase> bannerPhase;
    std::optional<std::set<std::string>> enabledIDs;
    std::optional<std::string> autoRecordEventID;

    // Made with the state, never replaced.
    std::shared_ptr<CalendarObserver> observer;
    std::vector<CalendarEvent> upcomingEvents;
    std::vector<CalendarInfo> availableCalendars;
    // Children of the state, made on first use.
    MenuBarModel* menuBar = nullptr;
    MeetingPopupPanel* meetingPopupPanel = nullptr;
    // Of overlapping refreshes only the one started last lists its events.
    uint64_t refreshesStarted = 0;
    uint64_t refreshListed = 0;

    std::optional<MeetingBrief> activeBrief;
    bool isGeneratingBrief = false;
    // A brief is made once per event.
    std::optional<std::string> briefGeneratedForEventID;
};

} // namespace vondrel
