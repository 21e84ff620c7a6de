#pragma once

#include "VondrelCore/Calendar/CalendarEvent.h"

#include <optional>
#include <string>

namespace vondrel::MeetingLabels {

// Which hosts count as Teams: the popup takes any host containing "teams",
// the menu-bar panel only the business and consumer join-link hosts.
enum class TeamsHosts {
    anyTeams,
    joinLinkHosts,
};

// "Zoom", "Google Meet" or "Teams" from the lower-cased host of the link,
// tested in that order; none without a link, a host or a known service.
std::optional<std::string> serviceName(const std::optional<std::string>& meetingURL, TeamsHosts teams);

// The start and end as "h:mm a – h:mm a" in the user's locale and zone.
std::string timeRangeText(const CalendarEvent& event);

} // namespace vondrel::MeetingLabels
