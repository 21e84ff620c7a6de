#include "VondrelMac/tests/qml/WallClockTestSupport.h"

#include "Platform/Concurrency/Clock.h"

#include <QDate>
#include <QTime>

#include <atomic>
#include <chrono>

namespace vondrel {

class WallClockTestSupport::PinnedClock : public platform::Clock {
public:
    Instant now() const override { return system_.now(); }
    std::chrono::system_clock::time_point wallNow() const override
    {
        const qint64 pinned = pinnedMs_.load();
        if (pinned == unpinned)
            return system_.wallNow();
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(pinned));
    }
    void sleepUntil(Instant deadline) override { system_.sleepUntil(deadline); }

    static constexpr qint64 unpinned = std::numeric_limits<qint64>::min();
    std::atomic<qint64> pinnedMs_{unpinned};

private:
    platform::SystemClock system_;
};

WallClockTestSupport::WallClockTestSupport()
    : clock_(std::make_shared<PinnedClock>())
{
}

WallClockTestSupport::~WallClockTestSupport() = default;

std::shared_ptr<platform::Clock> WallClockTestSupport::clock() const { return clock_; }

void WallClockTestSupport::pin(const QDateTime& wallTime) { clock_->pinnedMs_ = wallTime.toMSecsSinceEpoch(); }

void WallClockTestSupport::pinLocal(int year, int month, int day, int hour, int minute, int second)
{
    pin(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

void WallClockTestSupport::unpin() { clock_->pinnedMs_ = PinnedClock::unpinned; }

} // namespace vondrel
