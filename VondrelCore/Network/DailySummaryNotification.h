#pragma once

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Date.h"
#include "VondrelCore/Network/NetworkCategory.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

class NetworkActivityStore;
class NotificationService;
class SettingsStore;

// The opt-in daily privacy report: a notification every evening at 21:00
// local time while the program runs (a timer re-armed each day; nothing fires
// while the program is not running), and today's network log in one sentence.
class DailySummaryNotification {
public:
    static constexpr std::string_view enabledKey = "vondrel.dailySummaryEnabled";
    static constexpr std::string_view requestIdentifier = "vondrel.dailyNetworkSummary";
    static constexpr std::string_view title = "Vondrel Daily Privacy Report";
    static constexpr std::string_view body = "Preparing your daily network summary\u2026";
    static constexpr int fireHour = 21;

    DailySummaryNotification(std::shared_ptr<SettingsStore> settings, std::shared_ptr<NotificationService> service,
        std::shared_ptr<platform::Clock> clock = nullptr);
    ~DailySummaryNotification();
    DailySummaryNotification(const DailySummaryNotification&) = delete;
    DailySummaryNotification& operator=(const DailySummaryNotification&) = delete;

    // The stored setting; false when absent.
    bool isEnabled() const;
    // Stores the setting. On: schedules when notifications are authorized,
    // and otherwise leaves the setting on with nothing scheduled. Off: drops
    // the pending notification.
    void setEnabled(bool enabled);
    // Brings the pending notification in line with the stored setting; never
    // asks for authorization. Replaces a pending one, so there is at most one.
    void scheduleIfEnabled();
    // When the pending notification fires next; none when nothing is pending.
    std::optional<platform::Date> pendingFireDate() const;

    // The first 21:00 local time after `date`.
    static platform::Date nextFireDate(platform::Date date);

    // Today's records by category (an unknown raw value counts as anomaly).
    static std::map<NetworkCategory, int64_t> categoryCounts(const NetworkActivityStore& store);
    // "Vondrel made 4 network requests today: 3 model download, 1 blocked. No
    // AI data was transmitted."; the closing sentence only when today has no
    // ai-inference record.
    static std::string summaryText(const NetworkActivityStore& store);

private:
    struct Schedule;
    void cancelPending();

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<NotificationService> service_;
    std::shared_ptr<platform::Clock> clock_;
    std::shared_ptr<Schedule> schedule_;
    platform::Task task_;
};

} // namespace vondrel
