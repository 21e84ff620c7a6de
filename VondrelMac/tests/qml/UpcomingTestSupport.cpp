#include "VondrelMac/tests/qml/UpcomingTestSupport.h"

#include "VondrelMac/tests/qml/CalendarFilesTestSupport.h"

#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelMac/Calendar/MeetingPopupPanel.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/State/AppState.h"

#include <QDateTime>
#include <QVariantMap>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

using TimePoint = CalendarEvent::TimePoint;

TimePoint nowOf(const AppState& state)
{
    return TimePoint(std::chrono::milliseconds(state.now().toMSecsSinceEpoch()));
}

} // namespace

UpcomingTestSupport::UpcomingTestSupport(AppState& state, std::shared_ptr<SettingsStore> settings, fs::path folder, QObject* parent)
    : QObject(parent)
    , state_(state)
    , settings_(std::move(settings))
    , folder_(std::move(folder))
    , hold_(std::make_shared<platform::testsupport::Gate>())
{
}

UpcomingTestSupport::~UpcomingTestSupport()
{
    hold_->release();
}

bool UpcomingTestSupport::launchCalendar()
{
    settings_->setString(SettingsKeys::calendarsFolder, folder_.string());
    settings_->setBoolean(SettingsKeys::calendarAccessGranted, true);
    state_.calendar().loadCalendarsAtLaunch();
    const bool settled = state_.waitForBackgroundWork(std::chrono::seconds(10));
    state_.calendar().stopCalendarLoop();
    return settled;
}

void UpcomingTestSupport::checkMeetingPopup()
{
    state_.calendar().checkMeetingPopup();
}

void UpcomingTestSupport::listEvents(const QVariantList& events)
{
    const TimePoint now = nowOf(state_);
    std::vector<CalendarEvent> listed;
    for (const QVariant& value : events) {
        const QVariantMap event = value.toMap();
        CalendarEvent made;
        made.id = event.value("id").toString().toStdString();
        made.title = event.value("title").toString().toStdString();
        made.startDate = CalendarFilesTestSupport::secondsFrom(now, event.value("startIn").toDouble());
        made.endDate = CalendarFilesTestSupport::secondsFrom(made.startDate, event.value("minutes", 30).toDouble() * 60);
        made.isAllDay = event.value("allDay").toBool();
        made.attendeeEmails = CalendarFilesTestSupport::texts(event.value("emails"));
        made.attendeeNames = CalendarFilesTestSupport::texts(event.value("names"));
        if (const QString url = event.value("url").toString(); !url.isEmpty())
            made.meetingURL = url.toStdString();
        listed.push_back(std::move(made));
    }
    state_.calendar().setUpcomingEvents(std::move(listed));
}

void UpcomingTestSupport::startBriefProvider()
{
    if (!provider_) {
        provider_ = std::make_unique<test::AnthropicStandIn>();
        provider_->reply({200, test::AnthropicStandIn::textReply("LAST TIME:\nWe agreed on the budget.")});
        provider_->beforeReply = [hold = hold_] { hold->waitWhileHeld(); };
    }
    state_.settings().setAISummaryModel(AISummaryModel::sonnet);
    state_.ai().setAPIKeyInput("sk-ant-api03-upcoming");
    state_.ai().saveAPIKey();
}

void UpcomingTestSupport::holdBriefReplies(bool held)
{
    if (held)
        hold_->hold();
    else
        hold_->release();
}

int UpcomingTestSupport::briefRequests() const
{
    return provider_ ? static_cast<int>(provider_->requestCount()) : 0;
}

void UpcomingTestSupport::reset()
{
    hold_->release();
    state_.waitForBackgroundWork(std::chrono::seconds(10));
    provider_.reset();
    auto& calendar = state_.calendar();
    calendar.stopCalendarLoop();
    fs::remove_all(folder_);
    settings_->remove(SettingsKeys::calendarAccessGranted);
    calendar.setCalendarAuthorized(false);
    calendar.setCalendarBannerPhase(std::nullopt);
    calendar.setAutoRecordEventID(std::nullopt);
    calendar.setEnabledCalendarIDs(std::nullopt);
    calendar.setAvailableCalendars({});
    calendar.setUpcomingEvents({});
    calendar.setActiveBrief(std::nullopt);
    calendar.setShownPopupEventIDs({});
    if (MeetingPopupPanel* popup = calendar.meetingPopupPanel())
        popup->dismiss();
}

} // namespace vondrel
