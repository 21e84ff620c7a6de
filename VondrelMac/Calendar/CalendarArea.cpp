/*
 * Holds the calendar values the window shows, and announces their changes to QML and to two list
 * models that mirror them. Most setters go through assign(), which stays silent when the new value
 * equals the old one. The choice of enabled calendars is the exception: its setter also writes the
 * settings and signals on every call. Other code should change values through the setters, since
 * the list models learn of a change only from the signals.
 */
#include "VondrelMac/Calendar/CalendarArea.h"

#include "VondrelCore/Calendar/CalendarObserver.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/Calendar/CalendarEventListModel.h"
#include "VondrelMac/Calendar/CalendarListModel.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Calendar/MeetingPopupPanel.h"

#include <algorithm>

namespace vondrel {

using areas::assign;

CalendarArea::CalendarArea(AreaServices services, LibraryArea& library, AIArea& ai,
    std::shared_ptr<CalendarEventSource> source, Neighbours neighbours, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , library_(library)
    , ai_(ai)
    , neighbours_(std::move(neighbours))
    , observer_(std::make_shared<CalendarObserver>(std::move(source)))
    , upcomingEventList_(new CalendarEventListModel(this))
    , calendarList_(new CalendarListModel(this))
{
    // The list models follow the values they show.
    connect(this, &CalendarArea::upcomingEventsChanged, this, [this] { upcomingEventList_->setEvents(upcomingEvents_); });
    connect(this, &CalendarArea::availableCalendarsChanged, this, [this] { calendarList_->setCalendars(availableCalendars_); });
    connect(this, &CalendarArea::enabledCalendarIDsChanged, this, [this] { calendarList_->setEnabledIDs(enabledIDs_); });
    // Slots run in the order they were connected, so the list model already has the new values
    // when this signal goes out. Both sources are relayed, as a change in either one announces it
    // again.
    connect(this, &CalendarArea::availableCalendarsChanged, this, &CalendarArea::allCalendarsSelectedChanged);
    connect(this, &CalendarArea::enabledCalendarIDsChanged, this, &CalendarArea::allCalendarsSelectedChanged);
}

CalendarArea::~CalendarArea() = default;

// ---- Published values ----------------------------------------------------------------------

void CalendarArea::setCalendarAuthorized(bool value)
{
    assign(this, authorized_, value, &CalendarArea::calendarAuthorizedChanged);
}

void CalendarArea::setCalendarBannerPhase(std::optional<CalendarBannerPhase> value)
{
    assign(this, bannerPhase_, value, &CalendarArea::calendarBannerPhaseChanged);
}

void CalendarArea::setEnabledCalendarIDs(std::optional<std::set<std::string>> value)
{
    // Stored before the settings are written and the signal is sent, so listeners that read the
    // value back see the new one.
    enabledIDs_ = std::move(value);
    SettingsStore& settings = *services_.environment.settings;
    // No set and an empty set are kept apart: the first removes the key, the second stores an
    // empty array. The set's order makes the stored array sorted and free of duplicates.
    if (enabledIDs_)
        settings.setStringArray(SettingsKeys::enabledCalendarIDs, std::vector<std::string>(enabledIDs_->begin(), enabledIDs_->end()));
    else
        settings.remove(SettingsKeys::enabledCalendarIDs);
    emit enabledCalendarIDsChanged();
}

void CalendarArea::loadEnabledCalendarIDs()
{
    // With nothing stored, the current value stays and no signal is sent. A stored list goes
    // through the setter, which writes it back and brings the list model up to date.
    if (auto stored = services_.environment.settings->stringArray(SettingsKeys::enabledCalendarIDs))
        setEnabledCalendarIDs(std::set<std::string>(stored->begin(), stored->end()));
}

void CalendarArea::setAutoRecordEventID(std::optional<std::string> value)
{
    assign(this, autoRecordEventID_, std::move(value), &CalendarArea::autoRecordEventIDChanged);
}

void CalendarArea::toggleAutoRecord(const QString& eventID)
{
    if (eventID.isEmpty())
        return;
    const std::string id = eventID.toStdString();
    // At most one event is marked at a time. With "a" marked, toggling "a" leaves none, while
    // toggling "b" moves the mark to "b".
    setAutoRecordEventID(autoRecordEventID_ == id ? std::nullopt : std::optional(id));
}

void CalendarArea::setUpcomingEvents(std::vector<CalendarEvent> value)
{
    // The whole list is compared, order included: the same events in another order count as a
    // change, and an equal list leaves the stored one untouched.
    assign(this, upcomingEvents_, std::move(value), &CalendarArea::upcomingEventsChanged);
}

void CalendarArea::setAvailableCalendars(std::vector<CalendarInfo> value)
{
    assign(this, availableCalendars_, std::move(value), &CalendarArea::availableCalendarsChanged);
}

const CalendarEvent* CalendarArea::upcomingEvent(const QString& eventID) const
{
    const std::string id = eventID.toStdString();
    const auto found = std::find_if(upcomingEvents_.begin(), upcomingEvents_.end(), [&](const auto& e) { return e.id == id; });
    // The pointer leads into the stored list, so it must not be kept past the next change of the
    // upcoming events. An unknown ID gives null.
    return found == upcomingEvents_.end() ? nullptr : &*found;
}

void CalendarArea::setActiveBrief(std::optional<MeetingBrief> value)
{
    assign(this, activeBrief_, std::move(value), &CalendarArea::activeBriefChanged);
}

void CalendarArea::setIsGeneratingBrief(bool value)
{
    assign(this, isGeneratingBrief_, value, &CalendarArea::isGeneratingBriefChanged);
}

// ---- QML forms -----------------------------------------------------------------------------

QString CalendarArea::calendarBannerPhaseText() const
{
    if (!bannerPhase_)
        return {};
    return *bannerPhase_ == CalendarBannerPhase::ask ? QStringLiteral("ask") : QStringLiteral("pick");
}

QStringList CalendarArea::enabledCalendarIDsForQml() const
{
    QStringList ids;
    // No set and an empty set both come out as an empty list, so QML cannot tell them apart by
    // this value.
    if (enabledIDs_)
        for (const auto& id : *enabledIDs_)
            ids << QString::fromStdString(id);
    return ids;
}

QString CalendarArea::autoRecordEventIDText() const { return qml::optionalText(autoRecordEventID_); }

} // namespace vondrel
