#include "VondrelMac/tests/qml/UpcomingTestSupport.h"

#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/State/AppState.h"

#include <QDateTime>
#include <QVariantMap>

#include <condition_variable>
#include <mutex>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

using TimePoint = CalendarEvent::TimePoint;

TimePoint nowOf(const AppState& state)
{
    return TimePoint(std::chrono::milliseconds(state.now().toMSecsSinceEpoch()));
}

TimePoint secondsFrom(TimePoint now, double seconds)
{
    return now + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
}

std::vector<std::string> texts(const QVariant& value)
{
    std::vector<std::string> out;
    for (const QString& text : value.toStringList())
        out.push_back(text.toStdString());
    return out;
}

} // namespace

// Holds the stand-in's replies (on its server thread) while set.
class UpcomingTestSupport::Hold {
public:
    void set(bool held)
    {
        {
            std::lock_guard lock(mutex_);
            held_ = held;
        }
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !held_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
};

UpcomingTestSupport::UpcomingTestSupport(AppState& state, std::shared_ptr<SettingsStore> settings, fs::path folder, QObject* parent)
    : QObject(parent)
    , state_(state)
    , settings_(std::move(settings))
    , folder_(std::move(folder))
    , hold_(std::make_shared<Hold>())
{
}

UpcomingTestSupport::~UpcomingTestSupport()
{
    hold_->set(false);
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

void UpcomingTestSupport::listEvents(const QVariantList& events)
{
    const TimePoint now = nowOf(state_);
    std::vector<CalendarEvent> listed;
    for (const QVariant& value : events) {
        const QVariantMap event = value.toMap();
        CalendarEvent made;
        made.id = event.value("id").toString().toStdString();
        made.title = event.value("title").toString().toStdString();
        made.startDate = secondsFrom(now, event.value("startIn").toDouble());
        made.endDate = secondsFrom(made.startDate, event.value("minutes", 30).toDouble() * 60);
        made.isAllDay = event.value("allDay").toBool();
        made.attendeeEmails = texts(event.value("emails"));
        made.attendeeNames = texts(event.value("names"));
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
        provider_->beforeReply = [hold = hold_] { hold->wait(); };
    }
    state_.settings().setAISummaryModel(AISummaryModel::sonnet);
    state_.ai().setAPIKeyInput("sk-ant-api03-upcoming");
    state_.ai().saveAPIKey();
}

void UpcomingTestSupport::holdBriefReplies(bool held)
{
    hold_->set(held);
}

int UpcomingTestSupport::briefRequests() const
{
    return provider_ ? static_cast<int>(provider_->requestCount()) : 0;
}

void UpcomingTestSupport::reset()
{
    hold_->set(false);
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
}

} // namespace vondrel
