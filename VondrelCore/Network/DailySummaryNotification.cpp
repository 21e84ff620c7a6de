/*
 * Runs a task that sleeps until the next 21:00 local time, posts a notification through the GUI
 * thread, works out the following time and sleeps again until it is cancelled. Starting goes
 * through scheduleIfEnabled, which first drops the old task, so switching on, switching off and
 * rescheduling share one path. The task and the object share the next fire time under a mutex. The
 * notification carries a fixed text; the sentence about today's requests is built separately, from
 * the log store's entries.
 */
#include "VondrelCore/Network/DailySummaryNotification.h"

#include "VondrelCore/Support/CountText.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Network/NetworkActivityStore.h"
#include "VondrelCore/Notifications/NotificationService.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Support/LogSubsystem.h"

#include <QCoreApplication>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <vector>

namespace vondrel {

namespace {

const platform::Logger& dailySummaryLogger()
{
    static const platform::Logger value(logSubsystem, "DailySummary");
    return value;
}

} // namespace

// When the pending notification fires next, shared with its task.
struct DailySummaryNotification::Schedule {
    mutable std::mutex mutex;
    platform::Date next;
};

// Schedules nothing: a stored setting takes effect once scheduleIfEnabled runs. A null clock means
// the system clock.
DailySummaryNotification::DailySummaryNotification(std::shared_ptr<SettingsStore> settings,
    std::shared_ptr<NotificationService> service, std::shared_ptr<platform::Clock> clock)
    : settings_(std::move(settings))
    , service_(std::move(service))
    , clock_(clock ? std::move(clock) : platform::Clock::system())
{
}

DailySummaryNotification::~DailySummaryNotification()
{
    cancelPending();
}

bool DailySummaryNotification::isEnabled() const
{
    return settings_->boolean(enabledKey);
}

void DailySummaryNotification::setEnabled(bool enabled)
{
    // Stored first, because scheduleIfEnabled reads the setting back to decide.
    settings_->setBoolean(enabledKey, enabled);
    // Switching off also goes through scheduleIfEnabled, which cancels and then stops at its check
    // of the setting; that path needs no authorization.
    if (!enabled || service_->isAuthorized())
        scheduleIfEnabled();
}

void DailySummaryNotification::cancelPending()
{
    // Replacing the task cancels the running one and waits for it.
    task_ = platform::Task();
    schedule_.reset();
}

void DailySummaryNotification::scheduleIfEnabled()
{
    cancelPending();
    if (!isEnabled())
        return;
    auto schedule = std::make_shared<Schedule>();
    schedule->next = nextFireDate(clock_->wallNow());
    // The task captures shared pointers instead of this, so its body does not reach into the
    // object.
    task_ = platform::Task(
        [schedule, service = service_, clock = clock_] {
            // The loop has no exit condition of its own; it ends when the task is cancelled.
            while (true) {
                platform::Date fire;
                {
                    // Held just for the copy: keeping it through the sleep would block
                    // pendingFireDate until the evening.
                    std::lock_guard lock(schedule->mutex);
                    fire = schedule->next;
                }
                // Turns the wall-clock distance into a time on the clock's own now() scale: at
                // 20:00 the sleep ends one hour from now().
                clock->sleepUntil(clock->now() + (fire - clock->wallNow()));
                // The session bus is the GUI thread's.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [service] {
                        // This runs later from the event loop, outside the task, so an exception
                        // has to be caught here.
                        try {
                            service->notify(std::string(title), std::string(body));
                        } catch (const std::exception& error) {
                            dailySummaryLogger().error("Vondrel: Failed to schedule daily summary: ", error.what());
                        }
                    },
                    Qt::QueuedConnection);
                std::lock_guard lock(schedule->mutex);
                // Taking the later of the two times prevents a second notification on the same
                // evening. If the wall clock reads 20:59:59 on waking, counting from it would give
                // today's 21:00 again; counting from fire gives tomorrow's.
                schedule->next = nextFireDate(std::max(clock->wallNow(), fire));
            }
        },
        std::string(requestIdentifier));
    schedule_ = std::move(schedule);
}

std::optional<platform::Date> DailySummaryNotification::pendingFireDate() const
{
    if (!schedule_)
        return std::nullopt;
    std::lock_guard lock(schedule_->mutex);
    return schedule_->next;
}

// The comparison is strict: 20:59 gives 21:00 today, while 21:00 exactly gives 21:00 the next day.
platform::Date DailySummaryNotification::nextFireDate(platform::Date date)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    for (int days = 0;; ++days) {
        // A fresh copy each round, since mktime rewrites the fields it is given.
        std::tm candidate = local;
        // May run past the end of the month; mktime carries it over, so 32 January becomes 1
        // February.
        candidate.tm_mday += days;
        candidate.tm_hour = fireHour;
        candidate.tm_min = 0;
        candidate.tm_sec = 0;
        // Lets mktime decide whether daylight saving applies on that date. Today's flag could put
        // the time an hour off across a change.
        candidate.tm_isdst = -1;
        const auto fire = std::chrono::system_clock::from_time_t(std::mktime(&candidate));
        if (fire > date)
            return fire;
    }
}

std::map<NetworkCategory, int64_t> DailySummaryNotification::categoryCounts(const NetworkActivityStore& store)
{
    std::map<NetworkCategory, int64_t> counts;
    // A category without a record gets no key at all, which lets summaryText test for AI traffic
    // with contains.
    for (const auto& entry : store.todayEntries())
        ++counts[entry.category()];
    return counts;
}

std::string DailySummaryNotification::summaryText(const NetworkActivityStore& store)
{
    const auto counts = categoryCounts(store);
    int64_t total = 0;
    for (const auto& [category, count] : counts)
        total += count;
    if (total == 0)
        return "Vondrel made 0 network requests today. All processing happened on your device.";

    // Largest first; equal counts keep the categories' own order.
    std::vector<std::pair<NetworkCategory, int64_t>> pairs(counts.begin(), counts.end());
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string list;
    for (const auto& [category, count] : pairs) {
        std::string name(displayName(category));
        // tolower is undefined for negative values, hence the unsigned parameter.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (!list.empty())
            list += ", ";
        list += std::to_string(count) + " " + name;
    }
    // Only a day without AI traffic may say that no AI data went out.
    const bool sentAIData = counts.contains(NetworkCategory::aiInference);
    return "Vondrel made " + countText(total, "network request", "network requests") + " today: " + list
        + (sentAIData ? "." : ". No AI data was transmitted.");
}

} // namespace vondrel
