/*
 * Tests the daily network summary in three parts: the sentence built from a store's records of the
 * day, the calculation of the next 21:00 local time, and the full path from the setting to a
 * message on the D-Bus session bus. The first and last take their time from the fixture's manual
 * clock, which starts at 13:00 local on 31 January 2025, so evenings and midnights pass by
 * advancing it. In the bus test the order matters: a server must be registered before a reminder
 * can be scheduled, and the scheduled sleep must exist before the clock moves.
 */
#include "VondrelCore/tests/Network/NetworkLogTesting.h"

#include "VondrelCore/Network/DailySummaryNotification.h"
#include "VondrelCore/Notifications/FreedesktopNotificationService.h"
#include "VondrelCore/Settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace vondrel {
namespace {

using test::NetworkLogFixture;
using namespace std::chrono_literals;

// The sentence gives the total, then the categories by falling count, then a closing remark that
// depends on whether AI inference was recorded. Zero requests get a wording of their own.
TEST(DailySummaryNotificationTests, SummarySentences)
{
    // fill receives the fixture as well as the store, because some cases have to move the clock or
    // edit the stored rows directly.
    struct Case {
        std::string name;
        std::function<void(NetworkLogFixture&, NetworkActivityStore&)> fill;
        std::string expected;
    };
    // Body, size and status are fixed, since these cases vary just the category and the number of
    // records. The hosts passed in have to be known ones: a record for an unknown host is stored
    // as an anomaly and would change the sentence.
    const auto add = [](NetworkActivityStore& store, const char* host, NetworkCategory category, int times = 1) {
        for (int i = 0; i < times; ++i)
            store.record(host, "/", "GET", category, std::nullopt, 0, 200, "");
    };
    const std::vector<Case> cases{
        {"nothing", [](auto&, auto&) {},
            "Vondrel made 0 network requests today. All processing happened on your device."},
        {"one update check", [&](auto&, auto& store) { add(store, "github.com", NetworkCategory::updateCheck); },
            "Vondrel made 1 network request today: 1 update check. No AI data was transmitted."},
        {"downloads and a blocked request",
            [&](auto&, auto& store) {
                // Recorded first but listed last, as three downloads outnumber one blocked
                // request. A blocked request to an AI host does not count as AI data sent.
                add(store, "api.openai.com", NetworkCategory::blocked);
                add(store, "huggingface.co", NetworkCategory::modelDownload, 3);
            },
            "Vondrel made 4 network requests today: 3 model download, 1 blocked. No AI data was transmitted."},
        {"AI traffic",
            [&](auto&, auto& store) {
                // One download is recorded before two inferences, yet the inferences lead the list
                // because of their higher count. With inference present, the closing remark about
                // AI data is dropped.
                add(store, "huggingface.co", NetworkCategory::modelDownload);
                add(store, "api.anthropic.com", NetworkCategory::aiInference, 2);
                add(store, "icloud.com", NetworkCategory::icloudSync);
            },
            "Vondrel made 4 network requests today: 2 ai inference, 1 model download, 1 icloud sync."},
        {"an unknown raw value",
            [&](auto& fixture, auto& store) {
                add(store, "huggingface.co", NetworkCategory::modelDownload);
                // Raw values are case-sensitive, so "Blocked" matches no category and is counted
                // as an anomaly. The edit goes through SQL because the store's own interface takes
                // an enum value.
                fixture.database().execute("UPDATE entries SET categoryRaw = 'Blocked'");
            },
            "Vondrel made 1 network request today: 1 anomaly. No AI data was transmitted."},
        {"yesterday left out",
            [&](auto& fixture, auto& store) {
                fixture.clock->advance(10h + 59min); // 23:59 local
                add(store, "api.anthropic.com", NetworkCategory::aiInference);
                // 23:59 plus two minutes is 00:01 of the next day, so the inference falls out of
                // the count although it is two minutes old.
                fixture.clock->advance(2min);
                add(store, "github.com", NetworkCategory::updateCheck);
            },
            "Vondrel made 1 network request today: 1 update check. No AI data was transmitted."},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps one case's records out of the next one's totals.
        NetworkLogFixture fixture;
        auto store = fixture.makeStore();
        c.fill(fixture, *store);
        EXPECT_EQ(DailySummaryNotification::summaryText(*store), c.expected) << c.name;
    }
}

// The result lies strictly after the given time, and 21:00 is local: 20:00 UTC in winter, 19:00
// UTC in summer. In the last case 21:00 UTC is already 22:00 local, so the next evening is due,
// and that one falls after the clocks change. Adding 24 hours to the previous 20:00 UTC would be
// an hour late.
TEST(DailySummaryNotificationTests, FiresAtNineInTheEveningLocalTime)
{
    // The expected UTC times hold for one zone, and this test creates no fixture, so it fixes the
    // zone itself.
    test::useFixedTimeZone();
    struct Case {
        const char* now;
        const char* next;
    };
    for (const auto& c : std::vector<Case>{
             {"2025-01-31T12:00:00Z", "2025-01-31T20:00:00Z"}, // 13:00 in winter
             {"2025-01-31T20:00:00Z", "2025-02-01T20:00:00Z"}, // exactly at the time: the next day
             {"2025-03-29T21:00:00Z", "2025-03-30T19:00:00Z"}, // over the change to summer time
         })
        EXPECT_EQ(platform::formatIso8601(DailySummaryNotification::nextFireDate(*platform::parseIso8601(c.now))), c.next)
            << c.now;
}

// A notification server on the test's private session bus.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Grows by one entry per call, so comparing the whole list also shows that no second message
    // arrived.
    QStringList summaries;
    QStringList bodies;
    // Overwritten on each call, unlike the two lists.
    QVariantMap lastHints;

public slots:
    // Qt derives the D-Bus signature from these parameter types, so they have to stay in line with
    // the Notify method of the desktop notification interface, including the arguments that go
    // unused here.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
        const QVariantMap& hints, int)
    {
        summaries << summary;
        bodies << body;
        lastHints = hints;
        // The size after appending, so the first message gets id 1. Zero is not a valid
        // notification id.
        return uint(summaries.size());
    }
};

// Follows one reminder from the setting being off, through a missing server, to delivery,
// re-arming and switching off.
TEST(DailySummaryNotificationTests, SchedulesThroughTheNotificationServer)
{
    NetworkLogFixture fixture;
    // Build machines often run without a session bus. Skipping reports that openly instead of
    // failing.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    auto settings = std::make_shared<SettingsStore>(fixture.folder.path() / "settings.conf");
    DailySummaryNotification daily(settings, std::make_shared<FreedesktopNotificationService>(), fixture.clock);

    // With nothing stored the reminder is off, and asking for a schedule then has no effect.
    EXPECT_FALSE(daily.isEnabled());
    daily.scheduleIfEnabled();
    EXPECT_FALSE(daily.pendingFireDate());

    // No server yet: the setting stays on, nothing is scheduled.
    daily.setEnabled(true);
    EXPECT_TRUE(daily.isEnabled());
    EXPECT_FALSE(daily.pendingFireDate());

    FakeNotificationServer server;
    // A second, named connection makes the fake server a bus client separate from the shared
    // session connection.
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications");
    // The object is registered before the name, so that a caller who finds the name also finds
    // something to answer it.
    ASSERT_TRUE(connection.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService("org.freedesktop.Notifications"));

    // The setting is already on, but this time a server is present, so scheduling succeeds. The
    // extra scheduleIfEnabled must replace or keep the request, not add another, which the sleeper
    // count checks.
    daily.setEnabled(true);
    daily.scheduleIfEnabled();
    ASSERT_TRUE(daily.pendingFireDate());
    EXPECT_EQ(platform::formatIso8601(*daily.pendingFireDate()), "2025-01-31T20:00:00Z");
    // The clock may move only once the sleep is registered, otherwise the reminder could miss the
    // advance.
    ASSERT_TRUE(fixture.clock->waitForSleepers(1));
    EXPECT_EQ(fixture.clock->sleepers(), 1) << "one pending request";

    fixture.clock->advance(8h); // 21:00 local
    // The bus call reaches the server object through the Qt event loop, so the loop has to run
    // before anything shows up in its lists.
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return !server.summaries.isEmpty(); }));
    EXPECT_EQ(server.summaries, QStringList{"Vondrel Daily Privacy Report"});
    EXPECT_EQ(server.bodies, QStringList{QString::fromUtf8("Preparing your daily network summary\u2026")});
    // A missing hint would read as false, so this also proves that the hint was sent.
    EXPECT_EQ(server.lastHints.value("suppress-sound").toBool(), true);
    ASSERT_TRUE(fixture.clock->waitForSleepers(1)) << "re-armed for the next evening";
    EXPECT_EQ(platform::formatIso8601(*daily.pendingFireDate()), "2025-02-01T20:00:00Z");

    // Switching off has to clear three things: the stored setting, the pending date and the sleep
    // waiting on the clock.
    daily.setEnabled(false);
    EXPECT_FALSE(settings->boolean("vondrel.dailySummaryEnabled"));
    EXPECT_FALSE(daily.pendingFireDate());
    EXPECT_EQ(fixture.clock->sleepers(), 0);

    // The name and the connection outlive this scope unless given up, and the server object is a
    // local that is about to go.
    connection.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("fake-notifications");
}

} // namespace
} // namespace vondrel

#include "DailySummaryNotificationTests.moc"
