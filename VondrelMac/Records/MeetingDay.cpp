/*
 * Words a moment as a local calendar day relative to a given now; the day count and both texts
 * share one time conversion, so they agree on where a day begins.
 */
#include "VondrelMac/Records/MeetingDay.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace vondrel::MeetingDay {

namespace {

QDate localDay(platform::Date date)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(platform::millisecondsSince1970(date))).date();
}

} // namespace

int64_t dayNumber(platform::Date date)
{
    return localDay(date).toJulianDay();
}

std::string dayText(platform::Date date, platform::Date now)
{
    const QDate day = localDay(date);
    const QDate today = localDay(now);
    // Positive for the past: Dec 20 seen from Dec 22 gives 2, hence a weekday name. A future day
    // is negative and falls through to the date.
    const qint64 daysAgo = day.daysTo(today);
    if (daysAgo == 0)
        return "Today";
    if (daysAgo == 1)
        return "Yesterday";
    const QLocale locale;
    // Stops at 6, because 7 days ago carries the same weekday name as today.
    if (daysAgo > 1 && daysAgo < 7)
        return locale.dayName(day.dayOfWeek(), QLocale::LongFormat).toStdString();
    const QString format = day.year() == today.year() ? QStringLiteral("MMM d") : QStringLiteral("MMM d, yyyy");
    return locale.toString(day, format).toStdString();
}

std::string whenText(std::string_view clockTime, platform::Date date, platform::Date now)
{
    if (dayNumber(date) == dayNumber(now))
        return std::string(clockTime);
    const std::string day = dayText(date, now);
    return clockTime.empty() ? day : day + ", " + std::string(clockTime);
}

} // namespace vondrel::MeetingDay
