#pragma once

#include "VondrelCore/Calendar/CalendarEventSource.h"
#include "VondrelCore/Calendar/MeetingURLDetector.h"

#include "Platform/Concurrency/Clock.h"

#include <cstddef>
#include <filesystem>
#include <memory>

namespace platform {
struct IcsOccurrence;
}

namespace vondrel {

class SettingsStore;

// The calendar source of the program: the .ics calendars of the calendars
// folder. Each .ics file there is one calendar, and so is each sub-folder of
// .ics files (as sync tools write one file per event); the entry's name is
// the calendar's id. Every call reads the files afresh.
class IcsCalendarSource final : public CalendarEventSource {
public:
    // Occurrences of one event listed per query at most.
    static constexpr std::size_t maxOccurrencesPerEvent = 50;
    // Recurrence steps all files of one query may take together, so a
    // folder of hostile files cannot hold the reader either; recurring
    // events past it are left out with a warning.
    static constexpr std::size_t maxRecurrenceStepsPerQuery = 400000;

    explicit IcsCalendarSource(std::shared_ptr<SettingsStore> settings,
                               std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    // "vondrel.calendarsFolder" when set, else Calendars in the program's
    // data folder. Not created here.
    std::filesystem::path folder() const;
    static std::filesystem::path folder(const SettingsStore& settings);

    // From the stored consent: absent notDetermined, true authorized, false
    // denied; restricted whenever the folder exists but cannot be read.
    CalendarAuthorization authorizationStatus() override;
    // There is no system prompt: records the consent and grants it.
    bool requestAccess() override;
    // Title: X-WR-CALNAME, else the entry's name without ".ics". Colour:
    // COLOR, else X-APPLE-CALENDAR-COLOR, else "#888888". Sorted by title in
    // the user's locale, ignoring case, stably.
    std::vector<CalendarInfo> calendars() override;
    // The events overlapping [now, now + within] (so running ones are
    // listed), calendar by calendar. A file that cannot be read is skipped
    // with a warning.
    std::vector<CalendarEvent> events(const CalendarIDs& calendarIDs, double within) override;

    // One occurrence of a calendar's file as an event.
    CalendarEvent event(const std::string& calendarID, const platform::IcsOccurrence& occurrence) const;

private:
    struct Entry;
    std::vector<Entry> entries() const;

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<platform::Clock> clock_;
    MeetingURLDetector detector_;
};

} // namespace vondrel
