#pragma once

#include "VondrelCore/Calendar/CalendarObserver.h"
#include "VondrelCore/Calendar/NudgeEvent.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Task.h"

#include <QObject>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vondrel {

// Announces, one per poll, each linked meeting that starts within the
// window, once until resetFired(). Lives on the GUI thread; its loop queries
// the calendar on a worker thread and waits on the clock.
class PreMeetingNudge : public QObject {
    Q_OBJECT

public:
    using Announcement = NudgeEvent;

    PreMeetingNudge(std::shared_ptr<CalendarObserver> observer, double nudgeWindow,
                    std::shared_ptr<platform::Clock> clock = platform::Clock::system(), QObject* parent = nullptr);
    ~PreMeetingNudge() override;

    const std::optional<NudgeEvent>& current() const { return current_; }
    double nudgeWindow() const { return nudgeWindow_; }
    const std::set<std::string>& firedIDs() const { return firedIDs_; }
    bool isRunning() const { return pollingTask_.isValid(); }

    // Replaces a running loop with one that polls now and then each
    // `pollInterval` seconds after the previous poll. Throws
    // std::invalid_argument for an interval that is not a finite count of
    // seconds, negative, or too long to count in nanoseconds.
    void start(double pollInterval);
    void stop();
    // Clears the announcement; its meeting stays announced.
    void dismiss();
    // Forgets the announced meetings, so those still ahead come again.
    void resetFired();
    // One poll at `now`, on this thread. A failed query changes nothing.
    void poll(CalendarEvent::TimePoint now);

signals:
    void currentChanged();

private:
    void announceFirstNew(const std::vector<CalendarEvent>& meetings, CalendarEvent::TimePoint now);

    std::optional<NudgeEvent> current_;
    std::shared_ptr<CalendarObserver> observer_;
    double nudgeWindow_;
    std::shared_ptr<platform::Clock> clock_;
    std::set<std::string> firedIDs_;
    platform::Task pollingTask_;
};

} // namespace vondrel
