#include "VondrelCore/Calendar/PreMeetingNudge.h"

#include "VondrelCore/Support/LogSubsystem.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Log/Logger.h"

#include <QMetaObject>
#include <QPointer>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vondrel {

namespace {

const platform::Logger& nudgeLogger()
{
    static const platform::Logger value(logSubsystem, "PreMeetingNudge");
    return value;
}

std::optional<std::vector<CalendarEvent>> query(const CalendarObserver& observer, CalendarEvent::TimePoint now, double window)
{
    try {
        return observer.upcomingMeetings(now, std::nullopt, window);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        nudgeLogger().debug("Skipped a poll: ", error.what());
        return std::nullopt;
    }
}

} // namespace

PreMeetingNudge::PreMeetingNudge(std::shared_ptr<CalendarObserver> observer, double nudgeWindow,
                                 std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent)
    , observer_(std::move(observer))
    , nudgeWindow_(nudgeWindow)
    , clock_(std::move(clock))
{
}

PreMeetingNudge::~PreMeetingNudge() { stop(); }

void PreMeetingNudge::start(double pollInterval)
{
    constexpr double maxSeconds = static_cast<double>(std::numeric_limits<uint64_t>::max()) / 1e9;
    if (!std::isfinite(pollInterval) || pollInterval < 0 || pollInterval >= maxSeconds)
        throw std::invalid_argument("The poll interval must be a finite, non-negative number of seconds");
    stop();
    const auto interval = std::chrono::duration_cast<platform::Clock::Duration>(
        std::chrono::nanoseconds(static_cast<uint64_t>(pollInterval * 1e9)));
    pollingTask_ = platform::Task(
        [target = QPointer<PreMeetingNudge>(this), observer = observer_, clock = clock_, window = nudgeWindow_, interval] {
            while (true) {
                const CalendarEvent::TimePoint now = clock->wallNow();
                if (std::optional<std::vector<CalendarEvent>> meetings = query(*observer, now, window)) {
                    QMetaObject::invokeMethod(
                        target.data(),
                        [target, meetings = std::move(*meetings), now] {
                            if (target)
                                target->announceFirstNew(meetings, now);
                        },
                        Qt::QueuedConnection);
                }
                clock->sleepFor(interval);
            }
        },
        "PreMeetingNudge");
}

void PreMeetingNudge::stop() { pollingTask_ = platform::Task(); }

void PreMeetingNudge::dismiss()
{
    if (!current_)
        return;
    current_.reset();
    emit currentChanged();
}

void PreMeetingNudge::resetFired() { firedIDs_.clear(); }

void PreMeetingNudge::poll(CalendarEvent::TimePoint now)
{
    if (std::optional<std::vector<CalendarEvent>> meetings = query(*observer_, now, nudgeWindow_))
        announceFirstNew(*meetings, now);
}

void PreMeetingNudge::announceFirstNew(const std::vector<CalendarEvent>& meetings, CalendarEvent::TimePoint now)
{
    for (const CalendarEvent& meeting : meetings) {
        if (firedIDs_.contains(meeting.id))
            continue;
        firedIDs_.insert(meeting.id);
        const auto ahead = std::chrono::duration_cast<std::chrono::seconds>(meeting.startDate - now).count();
        current_ = NudgeEvent{meeting.id, meeting.title, std::max<int64_t>(0, ahead), meeting};
        emit currentChanged();
        return;
    }
}

} // namespace vondrel
