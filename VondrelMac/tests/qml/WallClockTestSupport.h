#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

namespace platform {
class Clock;
}

namespace vondrel {

// The program's clock in the window's tests: the system's, except that a
// test may pin the wall time (greetings, dates, "starting soon") while
// timers and sleeps keep running on real time.
class WallClockTestSupport : public QObject {
    Q_OBJECT
public:
    WallClockTestSupport();
    ~WallClockTestSupport() override;

    std::shared_ptr<platform::Clock> clock() const;

    // The wall time from now on, until unpinned.
    Q_INVOKABLE void pin(const QDateTime& wallTime);
    // Local wall time in the test's time zone, e.g. (2026, 3, 5, 9, 30).
    Q_INVOKABLE void pinLocal(int year, int month, int day, int hour, int minute, int second = 0);
    Q_INVOKABLE void unpin();

private:
    class PinnedClock;
    std::shared_ptr<PinnedClock> clock_;
};

} // namespace vondrel
