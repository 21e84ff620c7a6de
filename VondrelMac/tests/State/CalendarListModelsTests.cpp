#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelMac/Calendar/CalendarEventListModel.h"
#include "VondrelMac/Calendar/CalendarListModel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QDateTime>
#include <QSignalSpy>

using namespace vondrel;
using namespace vondrel::test;

namespace {

CalendarEvent event(const char* id, int64_t startsAt, std::optional<std::string> link = std::nullopt)
{
    CalendarEvent made;
    made.id = id;
    made.title = std::string("Meeting ") + id;
    made.startDate = platform::dateFromSecondsSince1970(static_cast<double>(startsAt));
    made.endDate = platform::dateFromSecondsSince1970(static_cast<double>(startsAt + 1800));
    made.attendeeEmails = {"ana@example.com"};
    made.attendeeNames = {"Ana"};
    made.meetingURL = std::move(link);
    return made;
}

template <typename Model>
QVariant roleValue(const Model& model, int row, const char* name)
{
    const int role = model.roleNames().key(name, -1);
    EXPECT_NE(role, -1) << name;
    return model.data(model.index(row), role);
}

class CalendarListModels : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        state = makeState();
        events = state->calendar().upcomingEventList();
        calendars = state->calendar().calendarList();
        // A broken model contract stops the test binary with the tester's message.
        using Tester = QAbstractItemModelTester;
        eventsTester = std::make_unique<Tester>(events, Tester::FailureReportingMode::Fatal);
        calendarsTester = std::make_unique<Tester>(calendars, Tester::FailureReportingMode::Fatal);
    }

    std::unique_ptr<AppState> state;
    CalendarEventListModel* events = nullptr;
    CalendarListModel* calendars = nullptr;
    std::unique_ptr<QAbstractItemModelTester> eventsTester;
    std::unique_ptr<QAbstractItemModelTester> calendarsTester;
};

} // namespace

TEST_F(CalendarListModels, UpcomingEventsFollowTheCalendarWithARolePerField)
{
    QSignalSpy resets(events, &QAbstractItemModel::modelReset);
    QSignalSpy counts(events, &CalendarEventListModel::countChanged);
    auto sync = event("work/sync", 1709000000, "https://meet.example.com/abc");
    sync.isAllDay = true;
    state->calendar().setUpcomingEvents({sync, event("work/retro", 1709003600)});
    ASSERT_EQ(events->rowCount(), 2);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(counts.count(), 1);

    const std::map<QByteArray, QVariant> expected = {
        {"id", "work/sync"},
        {"title", "Meeting work/sync"},
        {"startDate", QDateTime::fromSecsSinceEpoch(1709000000)},
        {"endDate", QDateTime::fromSecsSinceEpoch(1709001800)},
        {"isAllDay", true},
        {"attendeeNames", QStringList{"Ana"}},
        {"attendeeEmails", QStringList{"ana@example.com"}},
        {"meetingURL", "https://meet.example.com/abc"},
        {"hasMeetingLink", true},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(roleValue(*events, 0, name.constData()), value) << name.toStdString();
    EXPECT_EQ(roleValue(*events, 1, "meetingURL"), QString()) << "no link is empty text";
    EXPECT_EQ(roleValue(*events, 1, "hasMeetingLink"), false);

    // The same list again changes nothing; a new one replaces the rows.
    state->calendar().setUpcomingEvents(state->calendar().upcomingEvents());
    EXPECT_EQ(resets.count(), 1);
    state->calendar().setUpcomingEvents({event("work/retro", 1709003600)});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(counts.count(), 2);
    EXPECT_EQ(roleValue(*events, 0, "id"), "work/retro");
    state->calendar().setUpcomingEvents({});
    EXPECT_EQ(events->rowCount(), 0);
}

TEST_F(CalendarListModels, AvailableCalendarsShowWhichAreEnabled)
{
    state->calendar().setAvailableCalendars({{"work", "Work", "#1BADF8"}, {"home", "Home", "#888888"}});
    ASSERT_EQ(calendars->rowCount(), 2);
    EXPECT_EQ(roleValue(*calendars, 0, "id"), "work");
    EXPECT_EQ(roleValue(*calendars, 0, "title"), "Work");
    EXPECT_EQ(roleValue(*calendars, 0, "color").value<QColor>(), QColor(0x1B, 0xAD, 0xF8));
    // No enabled set lists every calendar.
    EXPECT_EQ(roleValue(*calendars, 0, "enabled"), true);
    EXPECT_EQ(roleValue(*calendars, 1, "enabled"), true);

    QSignalSpy changes(calendars, &QAbstractItemModel::dataChanged);
    QMetaObject::invokeMethod(&state->calendar(), "toggleCalendar", Q_ARG(QString, "home"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.front().at(2).value<QList<int>>(), QList<int>{CalendarListModel::EnabledRole});
    EXPECT_EQ(roleValue(*calendars, 0, "enabled"), true);
    EXPECT_EQ(roleValue(*calendars, 1, "enabled"), false);

    state->calendar().setEnabledCalendarIDs(std::set<std::string>{"home"});
    EXPECT_EQ(roleValue(*calendars, 0, "enabled"), false);
    EXPECT_EQ(roleValue(*calendars, 1, "enabled"), true);
    state->calendar().setEnabledCalendarIDs(std::nullopt);
    EXPECT_EQ(roleValue(*calendars, 0, "enabled"), true);
}
