/*
 * Checks the two Qt list models through which views read upcoming events and available calendars.
 * The tests change the calendar state and never the models themselves, then read rows back by role
 * name and count the signals with spies. Model testers attached in the fixture watch every such
 * change. Much of the checking is about small updates: a new list has to arrive as row insertions,
 * removals and data changes for the rows that differ, not as a model reset.
 */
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

// Builds a half-hour event with one attendee. The title is derived from the id, so two events with
// different ids also differ in title.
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
    // Finds the role number by its name, as a QML delegate would. An unknown name gives -1, which
    // is reported as a failure with the name, and the test goes on.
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

    // Declared before the testers, so it is destroyed after them: members go in reverse order, and
    // a tester must not outlive the state its model came from.
    std::unique_ptr<AppState> state;
    // Both models are obtained from the state in SetUp and are not deleted by the fixture.
    CalendarEventListModel* events = nullptr;
    CalendarListModel* calendars = nullptr;
    std::unique_ptr<QAbstractItemModelTester> eventsTester;
    std::unique_ptr<QAbstractItemModelTester> calendarsTester;
};

} // namespace

TEST_F(CalendarListModels, UpcomingEventsFollowTheCalendarWithARolePerField)
{
    // Attached before the first list arrives, so that two events set together are seen to announce
    // one count change, not one for each row.
    QSignalSpy counts(events, &CalendarEventListModel::countChanged);
    auto sync = event("work/sync", 1709000000, "https://meet.example.com/abc");
    // An all-day event here still carries a start and an end time, and the model is expected to
    // hand both on unaltered.
    sync.isAllDay = true;
    state->calendar().setUpcomingEvents({sync, event("work/retro", 1709003600)});
    ASSERT_EQ(events->rowCount(), 2);
    EXPECT_EQ(events->count(), 2);
    EXPECT_EQ(counts.count(), 1);

    // The end is the start plus the helper's 1800 seconds: 1709000000 becomes 1709001800.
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
    state->calendar().setUpcomingEvents({});
    EXPECT_EQ(events->rowCount(), 0);
    // One signal for going from no rows to two, and one for going back to none.
    EXPECT_EQ(counts.count(), 2);
}

// Rows are kept by event id: a list view keeps its delegates when the
// minute loop hands over a list that differs in one event.
TEST_F(CalendarListModels, UpcomingEventsChangeOnlyTheRowsThatChanged)
{
    const auto standup = event("work/standup", 1709000000);
    const auto retro = event("work/retro", 1709003600);
    const auto review = event("work/review", 1709007200);
    state->calendar().setUpcomingEvents({standup, retro, review});

    struct Change {
        const char* name;
        std::vector<CalendarEvent> next;
        int inserted, removed, changed;
        // The row whose change is announced; -1 when none.
        int changedRow;
    };
    auto renamed = retro;
    renamed.title = "Retro (moved)";
    const auto planning = event("work/planning", 1709010800);
    // The cases build on one another: each list is compared with the one the case before left in
    // the model. After "one event over" the renamed event moves from row 1 to row 0, yet no data
    // change is expected, because a removal shifts the later rows by itself.
    const Change changes[] = {
        {"the same list", {standup, retro, review}, 0, 0, 0, -1},
        {"one event renamed", {standup, renamed, review}, 0, 0, 1, 1},
        {"one event over", {renamed, review}, 0, 1, 0, -1},
        {"one event added", {renamed, review, planning}, 1, 0, 0, -1},
    };
    // Lives outside the loop and so counts resets over all the cases, while the spies made inside
    // start from zero for each one.
    QSignalSpy resets(events, &QAbstractItemModel::modelReset);
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        QSignalSpy inserted(events, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(events, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(events, &QAbstractItemModel::dataChanged);
        state->calendar().setUpcomingEvents(c.next);
        EXPECT_EQ(inserted.count(), c.inserted);
        EXPECT_EQ(removed.count(), c.removed);
        // Stops the test on a wrong count, since the first entry of the spy is read next and would
        // not exist if nothing had been announced.
        ASSERT_EQ(changed.count(), c.changed);
        if (c.changedRow >= 0) {
            EXPECT_EQ(changed.front().at(0).toModelIndex().row(), c.changedRow);
        }
        // Right signal counts could still leave wrong rows, so the whole list is compared as well,
        // in order.
        ASSERT_EQ(events->rowCount(), static_cast<int>(c.next.size()));
        for (int row = 0; row < events->rowCount(); ++row) {
            const auto& want = c.next[static_cast<size_t>(row)];
            EXPECT_EQ(roleValue(*events, row, "id"), QString::fromStdString(want.id));
            EXPECT_EQ(roleValue(*events, row, "title"), QString::fromStdString(want.title));
        }
    }
    EXPECT_EQ(resets.count(), 0) << "no update rebuilt the list";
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

    // Created after the calendars were set, so it sees only what the toggle causes.
    QSignalSpy changes(calendars, &QAbstractItemModel::dataChanged);
    // Called by name through the meta-object, the way QML reaches it. Caller and receiver share a
    // thread, so the call is direct and its signals have been counted when it returns. With no
    // enabled set both calendars are on, so toggling "home" turns it off and leaves "work" on.
    QMetaObject::invokeMethod(&state->calendar(), "toggleCalendar", Q_ARG(QString, "home"));
    ASSERT_EQ(changes.count(), 1);
    // The third argument of dataChanged lists the roles. Naming only the enabled role spares a
    // view from reading title and colour again.
    EXPECT_EQ(changes.front().at(2).value<QList<int>>(), QList<int>{CalendarListModel::EnabledRole});
    EXPECT_EQ(roleValue(*calendars, 0, "enabled"), true);
    EXPECT_EQ(roleValue(*calendars, 1, "enabled"), false);

    state->calendar().setEnabledCalendarIDs(std::set<std::string>{"home"});
    EXPECT_EQ(roleValue(*calendars, 0, "enabled"), false);
    EXPECT_EQ(roleValue(*calendars, 1, "enabled"), true);
    // Absence of a set is a state of its own: it brings back "work", which the set holding only
    // "home" had turned off.
    state->calendar().setEnabledCalendarIDs(std::nullopt);
    EXPECT_EQ(roleValue(*calendars, 0, "enabled"), true);
}

TEST_F(CalendarListModels, AvailableCalendarsChangeOnlyTheRowsThatChanged)
{
    const CalendarInfo work{"work", "Work", "#1BADF8"}, home{"home", "Home", "#888888"}, team{"team", "Team", "#FF0000"};
    state->calendar().setAvailableCalendars({work, home});

    struct Change {
        const char* name;
        std::vector<CalendarInfo> next;
        int inserted, removed;
        // The row whose change is announced and its roles; -1 when none.
        int changedRow;
        // Compared exactly, so announcing more roles than really changed fails too.
        QList<int> changedRoles;
    };
    const CalendarInfo renamed{"home", "Family", "#888888"};
    // Keeps the new name "Family", so that against the case before it only the colour differs.
    const CalendarInfo recoloured{"home", "Family", "#00FF00"};
    // Each case starts from the list the previous one left. Inserting "team" in the middle pushes
    // "home" to row 2, which is why the rename and the recolouring are expected there. Removing
    // "work" moves both remaining rows up without a data change.
    const Change changes[] = {
        {"one calendar added", {work, team, home}, 1, 0, -1, {}},
        {"one calendar renamed", {work, team, renamed}, 0, 0, 2, {CalendarListModel::TitleRole}},
        {"one calendar recoloured", {work, team, recoloured}, 0, 0, 2, {CalendarListModel::ColorRole}},
        {"one calendar gone", {team, recoloured}, 0, 1, -1, {}},
    };
    QSignalSpy resets(calendars, &QAbstractItemModel::modelReset);
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        QSignalSpy inserted(calendars, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(calendars, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(calendars, &QAbstractItemModel::dataChanged);
        state->calendar().setAvailableCalendars(c.next);
        EXPECT_EQ(inserted.count(), c.inserted);
        EXPECT_EQ(removed.count(), c.removed);
        // A case with a changed row expects exactly one announcement, the others none.
        ASSERT_EQ(changed.count(), c.changedRow >= 0 ? 1 : 0);
        if (c.changedRow >= 0) {
            EXPECT_EQ(changed.front().at(0).toModelIndex().row(), c.changedRow);
            EXPECT_EQ(changed.front().at(2).value<QList<int>>(), c.changedRoles);
        }
        ASSERT_EQ(calendars->rowCount(), static_cast<int>(c.next.size()));
        for (int row = 0; row < calendars->rowCount(); ++row) {
            EXPECT_EQ(roleValue(*calendars, row, "id"), QString::fromStdString(c.next[static_cast<size_t>(row)].id));
            EXPECT_EQ(roleValue(*calendars, row, "title"), QString::fromStdString(c.next[static_cast<size_t>(row)].title));
        }
    }
    EXPECT_EQ(resets.count(), 0) << "no update rebuilt the list";
}
