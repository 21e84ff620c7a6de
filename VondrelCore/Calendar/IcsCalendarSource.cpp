/*
 * Turns a folder of .ics files into calendars and events. Both queries start from entries(), which
 * lists the folder afresh and gives each calendar its id and files. calendars() reads those files
 * for a title and a colour only, while events() reads them for a time window and maps each
 * occurrence through event(). Each query has one step budget for all its files, and a file that
 * fails to parse costs only itself. Consent lives in the settings, and the queries do not check
 * it.
 */
#include "VondrelCore/Calendar/IcsCalendarSource.h"

#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Support/LogSubsystem.h"

#include "Platform/Calendar/IcsCalendar.h"
#include "Platform/Calendar/IcsStepBudget.h"
#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/Folders.h"
#include "Platform/Log/Logger.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/TextCollator.h"

#include <QColor>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unistd.h>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

const platform::Logger& calendarLogger()
{
    static const platform::Logger value(logSubsystem, "Calendar");
    return value;
}

constexpr std::string_view noColor = "#888888";

// Uses the non-throwing file check, so a path that cannot be examined counts as no calendar file.
// The extension matches in any case, as in "Work.ICS".
bool isCalendarFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error) && platform::lowercased(path.extension().string()) == ".ics";
}

std::string hexColor(int red, int green, int blue)
{
    // Room for "#", six digits and the terminator, which is enough as long as each component is
    // within 0 to 255.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
    return text;
}

std::optional<std::string> colorFromName(const std::string& name)
{
    const QColor color = QColor::fromString(QString::fromStdString(name).trimmed());
    // An empty result lets calendars() fall back to the other colour property.
    if (!color.isValid())
        return std::nullopt;
    return hexColor(color.red(), color.green(), color.blue());
}

// "#RRGGBB" or "#RRGGBBAA": the first three 8-bit components.
std::optional<std::string> colorFromComponents(const std::string& text)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return std::nullopt;
    if (!std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    // Cuts off the alpha digits: "#1a2b3cff" becomes "#1A2B3C".
    std::string digits = text.substr(0, 7);
    std::transform(digits.begin(), digits.end(), digits.begin(), [](unsigned char c) { return std::toupper(c); });
    return digits;
}


// Each word of `text` (split at white space) with its first letter upper
// and the rest lower case.
std::string capitalizedWords(std::string_view text)
{
    std::string result;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t wordStart = text.find_first_not_of(" \t\r\n\f\v", position);
        // Copies the white space before the word unchanged. At trailing white space wordStart is
        // npos, so the rest of the text is copied and the loop ends.
        result.append(text.substr(position, std::min(wordStart, text.size()) - position));
        if (wordStart == std::string_view::npos)
            break;
        const std::size_t wordEnd = std::min(text.find_first_of(" \t\r\n\f\v", wordStart), text.size());
        result += platform::uppercasingFirstLetter(platform::lowercased(text.substr(wordStart, wordEnd - wordStart)));
        position = wordEnd;
    }
    return result;
}

// Calendar file contents are read with an empty window when only the name
// and colour are wanted.
platform::IcsCalendar::Window headerWindow() { return {}; }

} // namespace

// One calendar: either a single file, which is then also the one item of files, or a sub-folder
// with its sorted .ics files, possibly none. The id is the full file name, such as "Work.ics".
struct IcsCalendarSource::Entry {
    std::string id;
    fs::path path;
    std::vector<fs::path> files;
};

IcsCalendarSource::IcsCalendarSource(std::shared_ptr<SettingsStore> settings, std::shared_ptr<platform::Clock> clock)
    : settings_(std::move(settings))
    , clock_(std::move(clock))
{
}

fs::path IcsCalendarSource::folder() const
{
    return folder(*settings_);
}

fs::path IcsCalendarSource::folder(const SettingsStore& settings)
{
    const std::optional<std::string> configured = settings.string(SettingsKeys::calendarsFolder);
    // An empty setting counts as unset.
    if (configured && !configured->empty())
        return fs::path(*configured);
    return platform::vondrelSupportDirectory() / "Calendars";
}

CalendarAuthorization IcsCalendarSource::authorizationStatus()
{
    const fs::path path = folder();
    std::error_code error;
    // Comes before the consent, so an unreadable folder is reported even after access was granted.
    // A missing folder falls through to the consent, since entries() creates it on demand.
    if (fs::exists(path, error) && ::access(path.c_str(), R_OK | X_OK) != 0)
        return CalendarAuthorization::restricted;
    if (!settings_->contains(SettingsKeys::calendarAccessGranted))
        return CalendarAuthorization::notDetermined;
    return settings_->boolean(SettingsKeys::calendarAccessGranted) ? CalendarAuthorization::authorized
                                                                   : CalendarAuthorization::denied;
}

bool IcsCalendarSource::requestAccess()
{
    settings_->setBoolean(SettingsKeys::calendarAccessGranted, true);
    return true;
}

std::vector<IcsCalendarSource::Entry> IcsCalendarSource::entries() const
{
    const fs::path root = folder();
    std::error_code error;
    // An existing folder is no error here.
    fs::create_directories(root, error);
    if (error) {
        calendarLogger().warning("Cannot create the calendars folder ", root.string(), ": ", error.message());
        return {};
    }
    std::vector<Entry> result;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        // Skips hidden files and hidden sub-folders alike.
        if (name.starts_with("."))
            continue;
        if (isCalendarFile(path)) {
            result.push_back({name, path, {path}});
        } else if (fs::is_directory(path, error)) {
            Entry entry{name, path, {}};
            for (fs::directory_iterator inner(path, error), innerEnd; !error && inner != innerEnd; inner.increment(error)) {
                if (isCalendarFile(inner->path()))
                    entry.files.push_back(inner->path());
            }
            // A sub-folder that cannot be listed fully must not count as a failure of the outer
            // listing. It stays a calendar with the files found so far.
            error.clear();
            // Directory order is unspecified, and calendars() takes the title and colour from the
            // first file that offers them, so sorting keeps that choice stable.
            std::sort(entry.files.begin(), entry.files.end());
            result.push_back(std::move(entry));
        }
    }
    // The entries gathered before the failure are still returned.
    if (error)
        calendarLogger().warning("Cannot list the calendars folder ", root.string(), ": ", error.message());
    std::sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return result;
}

std::vector<CalendarInfo> IcsCalendarSource::calendars()
{
    std::vector<CalendarInfo> result;
    platform::IcsStepBudget budget(maxRecurrenceStepsPerQuery);
    platform::IcsCalendar::Window window = headerWindow();
    // The window only points to the budget, so the budget must outlive every read below.
    window.readBudget = &budget;
    for (const Entry& entry : entries()) {
        CalendarInfo info{entry.id, entry.path.stem().string(), std::string(noColor)};
        // A sub-folder keeps its whole name, because stem() would shorten "Team.old" to "Team".
        if (!isCalendarFile(entry.path))
            info.title = entry.id;
        bool named = false;
        bool colored = false;
        for (const fs::path& file : entry.files) {
            // Stops once both are known, so a folder of many files is not read to its end
            // needlessly.
            if (named && colored)
                break;
            try {
                const platform::IcsCalendar header = platform::IcsCalendar::read(file, window);
                if (!named && header.name && !header.name->empty()) {
                    info.title = *header.name;
                    named = true;
                }
                std::optional<std::string> color;
                if (header.color)
                    color = colorFromName(*header.color);
                // Also reached when COLOR is present but names no valid colour.
                if (!color && header.appleColor)
                    color = colorFromComponents(*header.appleColor);
                if (!colored && color) {
                    info.colorHex = *color;
                    colored = true;
                }
            } catch (const platform::IcsCalendarError& failure) {
                calendarLogger().warning("Skipped a calendar file: ", failure.what());
            }
        }
        result.push_back(std::move(info));
    }
    const platform::TextCollator collator;
    // Calendars whose titles compare equal keep the id order that entries() gave them.
    std::stable_sort(result.begin(), result.end(), [&](const CalendarInfo& a, const CalendarInfo& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    return result;
}

std::vector<CalendarEvent> IcsCalendarSource::events(const CalendarIDs& calendarIDs, double within)
{
    // Taken once, so every file is read against the same window.
    const CalendarEvent::TimePoint now = clock_->wallNow();
    platform::IcsStepBudget budget(maxRecurrenceStepsPerQuery);
    platform::IcsCalendar::Window window{
        now, now + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(within)),
        maxOccurrencesPerEvent};
    window.readBudget = &budget;
    std::vector<CalendarEvent> result;
    for (const Entry& entry : entries()) {
        // Checked before reading, so calendars left out use none of the shared budget.
        if (calendarIDs && !calendarIDs->contains(entry.id))
            continue;
        for (const fs::path& file : entry.files) {
            try {
                // Naming the member directly in the loop keeps the temporary calendar alive until
                // the loop ends.
                for (const platform::IcsOccurrence& occurrence : platform::IcsCalendar::read(file, window).occurrences)
                    result.push_back(event(entry.id, occurrence));
            } catch (const platform::IcsCalendarError& failure) {
                calendarLogger().warning("Skipped a calendar file: ", failure.what());
            }
        }
    }
    return result;
}

CalendarEvent IcsCalendarSource::event(const std::string& calendarID, const platform::IcsOccurrence& occurrence) const
{
    CalendarEvent result;
    const std::string title = occurrence.summary.value_or("(no title)");
    // Occurrences of one series share a uid, so the recurrence start is added to tell them apart.
    // Without a uid, the hash covers the calendar, start and title, so two events that agree in
    // all three get the same id.
    if (occurrence.uid) {
        result.id = calendarID + "/" + *occurrence.uid;
        if (occurrence.recurrenceStart)
            result.id += "/" + platform::icsUtcText(*occurrence.recurrenceStart);
    } else {
        // Stable across refreshes, so once-per-event rules hold.
        result.id = calendarID + "/" + platform::sha256Hex(calendarID + "\n" + platform::icsUtcText(occurrence.start) + "\n" + title).substr(0, 32);
    }
    result.title = title;
    result.startDate = occurrence.start;
    result.endDate = occurrence.end;
    result.isAllDay = occurrence.isAllDay;
    for (const platform::IcsAttendee& attendee : occurrence.attendees) {
        // Clients differ in the case of the scheme; the address keeps its own.
        const std::size_t colon = attendee.address.find(':');
        // Accepts "MAILTO:" as well, and skips an address without a scheme.
        if (colon == std::string::npos || platform::lowercased(attendee.address.substr(0, colon)) != "mailto")
            continue;
        const std::string email = attendee.address.substr(colon + 1);
        result.attendeeEmails.push_back(email);
        // Pushed once for each email so the two lists stay aligned. Without a common name, the
        // part before "@" is used, so "info" becomes "Info"; without an "@", the whole text is.
        result.attendeeNames.push_back(!attendee.commonName.empty() ? attendee.commonName
                                                                   : capitalizedWords(email.substr(0, email.find('@'))));
    }
    // The order matters between links of the same service: one in the description wins over one in
    // the location or url.
    result.meetingURL = detector_.detect({occurrence.description, occurrence.location, occurrence.url});
    return result;
}

} // namespace vondrel
