/*
 * Derives display texts for a calendar event: the name of the meeting service from its link, and
 * its time range.
 */
#include "VondrelMac/Calendar/MeetingLabels.h"

#include "Platform/Text/DateText.h"

#include <QString>
#include <QUrl>

namespace vondrel::MeetingLabels {

std::optional<std::string> serviceName(const std::optional<std::string>& meetingURL, TeamsHosts teams)
{
    if (!meetingURL)
        return std::nullopt;
    // Only the host is examined, so "zoom" in a path or query does not count. Strict parsing
    // leaves the host empty for a malformed link, as does a link without a scheme such as
    // "zoom.us/j/1".
    const QString host = QUrl(QString::fromStdString(*meetingURL), QUrl::StrictMode).host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    if (host.contains(QLatin1String("zoom")))
        return "Zoom";
    if (host.contains(QLatin1String("meet.google")))
        return "Google Meet";
    // "teams.example.com" passes only under anyTeams, while "teams.live.com" passes under both.
    const bool isTeams = teams == TeamsHosts::anyTeams
        ? host.contains(QLatin1String("teams"))
        : host.contains(QLatin1String("teams.microsoft")) || host.contains(QLatin1String("teams.live"));
    if (isTeams)
        return "Teams";
    return std::nullopt;
}

std::string timeRangeText(const CalendarEvent& event)
{
    return platform::formatDate(event.startDate, "h:mm a", {}) + " \u2013 " + platform::formatDate(event.endDate, "h:mm a", {});
}

} // namespace vondrel::MeetingLabels
