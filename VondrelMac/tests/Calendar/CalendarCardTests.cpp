/*
 * Checks the calendar card from asking for access to picking calendars, and the row actions on the
 * events it leads to. A scripted source supplies the permission, the calendars and the events, and
 * counts the fetches; the state built on it writes the choice to settings. The tests compare the
 * two sides, what is stored and what is fetched, after background work has ended. The source must
 * be set up before launch for a state to start from it.
 */
#include "VondrelMac/tests/State/CalendarTestSupport.h"

#include "VondrelMac/Calendar/CalendarListModel.h"

#include <QColor>

using namespace vondrel;
using namespace vondrel::test;

namespace {

using IDs = std::set<std::string>;

// Starts from a permission not yet asked for, three calendars and two events that both belong to
// "work". Tests that don't need the card set the status to authorized before they make their
// state.
class CalendarCard : public CalendarStateTest {
protected:
    void SetUp() override
    {
        CalendarStateTest::SetUp();
        source->status = CalendarAuthorization::notDetermined;
        // "#zz" is no valid colour and is there for the row test, which expects black in its
        // place.
        source->calendarList = {{"home", "Home", "#888888"}, {"team", "Team", "#zz"}, {"work", "Work", "#1BADF8"}};
        source->set({event("work/sync", 600), event("work/retro", 3600)});
    }

    // A state showing the pick card after Allow was granted.
    std::unique_ptr<AppState> picking()
    {
        auto state = makeState();
        launch(*state);
        state->calendar().requestCalendarAccess();
        EXPECT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(state->calendar().calendarBannerPhase(), CalendarBannerPhase::pick);
        return state;
    }

    // Keeps two cases apart: no value means that no choice was ever stored, while an empty set
    // means that every calendar was turned off. As a set, the result doesn't depend on the stored
    // order.
    std::optional<IDs> stored() const
    {
        auto ids = settings->stringArray("Vondrel.enabledCalendarIDs");
        return ids ? std::optional(IDs(ids->begin(), ids->end())) : std::nullopt;
    }
};

} // namespace

TEST_F(CalendarCard, SelectAllAndDeselectAllStoreWithoutFetching)
{
    auto state = picking();
    ASSERT_TRUE(state->calendar().allCalendarsSelected());
    struct Step {
        const char* name;
        // Select All when set, Deselect All otherwise; a calendar toggle when empty.
        std::optional<bool> all;
        const char* toggled;
        IDs stored;
        bool allSelected;
    };
    // The steps build on each other and can't be reordered. The third starts with all three ids
    // stored, so toggling "team" off leaves "home" and "work"; the fourth then has something to
    // bring back.
    const std::vector<Step> steps{
        {"Deselect All keeps the key with no ids", false, nullptr, {}, false},
        {"Select All stores every listed id", true, nullptr, {"home", "team", "work"}, true},
        {"one calendar off", std::nullopt, "team", {"home", "work"}, false},
        {"Select All brings it back", true, nullptr, {"home", "team", "work"}, true},
    };
    // Taken after picking(), so fetches made while access was granted don't count.
    size_t fetches = source->queries();
    int changes = 0;
    QObject::connect(&state->calendar(), &CalendarArea::allCalendarsSelectedChanged, [&] { ++changes; });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int changesBefore = changes;
        // Called by name, as QML does it, so the method must stay invokable with exactly one bool.
        if (step.all)
            QMetaObject::invokeMethod(&state->calendar(), "setAllCalendarsEnabled", Q_ARG(bool, *step.all));
        else
            state->calendar().toggleCalendar(step.toggled);
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(stored(), step.stored);
        EXPECT_EQ(state->calendar().enabledCalendarIDs(), step.stored);
        EXPECT_EQ(state->calendar().allCalendarsSelected(), step.allSelected);
        EXPECT_GT(changes, changesBefore) << "the card's button follows";
        // Only a toggle fetches again.
        EXPECT_EQ(source->queries(), fetches + (step.all ? 0 : 1));
        fetches = source->queries();
    }
    EXPECT_EQ(state->calendar().calendarBannerPhase(), CalendarBannerPhase::pick) << "the card stays open";
}

TEST_F(CalendarCard, AllSelectedMeansEveryListedCalendarIsEnabled)
{
    struct Case {
        const char* name;
        std::vector<std::string> listed;
        std::optional<IDs> enabled;
        bool allSelected;
    };
    // Each listed id must be found among the enabled ones; comparing counts isn't enough. With
    // "home" and "work" listed and "home" and "gone" enabled, both sides have two, yet "work" is
    // missing. No stored choice means that all are enabled, and an empty list is met by any
    // choice.
    const std::vector<Case> cases{
        {"no choice stored", {"home", "work"}, std::nullopt, true},
        {"every listed id", {"home", "work"}, IDs{"home", "work"}, true},
        {"a stale id in place of a listed one", {"home", "work"}, IDs{"home", "gone"}, false},
        {"a stale id beside every listed one", {"home", "work"}, IDs{"home", "work", "gone"}, true},
        {"one missing", {"home", "work"}, IDs{"work"}, false},
        {"nothing listed, nothing enabled", {}, IDs{}, true},
        {"an empty choice", {"home"}, IDs{}, false},
    };
    // Not launched, so the lists set in the loop are not overtaken by a load from the source.
    auto state = makeState();
    for (const Case& c : cases) {
        std::vector<CalendarInfo> calendars;
        for (const auto& id : c.listed)
            calendars.push_back({id, id, "#888888"});
        state->calendar().setAvailableCalendars(std::move(calendars));
        state->calendar().setEnabledCalendarIDs(c.enabled);
        EXPECT_EQ(state->calendar().allCalendarsSelected(), c.allSelected) << c.name;
        // The property is what QML binds to, so it is read by name and must agree with the C++
        // getter.
        EXPECT_EQ(state->calendar().property("allCalendarsSelected").toBool(), c.allSelected) << c.name;
    }
}

TEST_F(CalendarCard, StoredStaleIdLeavesTheCardOfferingSelectAll)
{
    source->status = CalendarAuthorization::authorized;
    // Stored before the state is made, as if left by an earlier run: three ids against three
    // listed calendars, with one of them gone.
    settings->setStringArray("Vondrel.enabledCalendarIDs", {"home", "team", "gone"});
    auto state = makeState();
    launch(*state);
    ASSERT_EQ(state->calendar().availableCalendars().size(), 3u);
    EXPECT_FALSE(state->calendar().allCalendarsSelected()) << "work is unchecked although the counts match";
    state->calendar().setAllCalendarsEnabled(true);
    EXPECT_EQ(stored(), (IDs{"home", "team", "work"})) << "the stale id goes with Select All";
}

TEST_F(CalendarCard, CalendarRowsCarryLenientColours)
{
    auto state = picking();
    const CalendarListModel& rows = *state->calendar().calendarList();
    // The hex digits are read in pairs, so "#1BADF8" gives 0x1B, 0xAD and 0xF8. An unreadable
    // colour gives a usable one instead of an invalid QColor.
    const std::map<QString, QColor> expected{
        {"home", QColor(0x88, 0x88, 0x88)},
        {"team", QColor(Qt::black)},
        {"work", QColor(0x1B, 0xAD, 0xF8)},
    };
    ASSERT_EQ(rows.rowCount(), 3);
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString id = rows.data(rows.index(row), CalendarListModel::IdRole).toString();
        EXPECT_EQ(rows.data(rows.index(row), CalendarListModel::ColorRole).value<QColor>(), expected.at(id)) << id.toStdString();
    }
}

TEST_F(CalendarCard, CloseFinishesThePickAndClosesTheAskForGood)
{
    // Ask first: nothing is stored or fetched, so the pick that follows starts clean.
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "pick" : "ask");
        auto state = granted ? picking() : makeState();
        if (!granted)
            launch(*state);
        ASSERT_TRUE(state->calendar().calendarBannerPhase());
        const size_t fetches = source->queries();
        QMetaObject::invokeMethod(&state->calendar(), "closeCalendarCard");
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(state->calendar().calendarBannerPhase(), std::nullopt);
        const auto listed = granted ? std::vector<std::string>{"work/sync", "work/retro"} : std::vector<std::string>{};
        EXPECT_EQ(ids(state->calendar().upcomingEvents()), listed);
        EXPECT_EQ(state->calendar().isCalendarLoopRunning(), granted);
        EXPECT_EQ(source->queries(), fetches + (granted ? 1 : 0));
        // Closing the pick turns the untouched default into a stored choice of the three listed
        // ids, fetches once and starts the loop. Closing the ask does none of these.
        EXPECT_EQ(stored(), granted ? std::optional(IDs{"home", "team", "work"}) : std::nullopt);
        // Ends the first state before another is launched, so the closed card can only be known
        // from what outlives the state.
        state.reset();
        if (!granted) {
            // Permission is still unasked, but the card stays closed at the
            // next launch.
            auto next = makeState();
            launch(*next);
            EXPECT_EQ(next->calendar().calendarBannerPhase(), std::nullopt);
        }
    }
}

TEST_F(CalendarCard, RowActionsTakeAListedEventID)
{
    source->status = CalendarAuthorization::authorized;
    auto state = makeState();
    launch(*state);
    ASSERT_EQ(state->calendar().upcomingEvents().size(), 2u);

    // Ids that name no listed event do nothing.
    for (const QString& id : {QString(), QString("work/gone"), QString("work")}) {
        // Begins as true, so the check also fails if the call by name finds no method and leaves
        // the variable alone.
        bool started = true;
        QMetaObject::invokeMethod(&state->calendar(), "startRecording", Q_RETURN_ARG(bool, started), Q_ARG(QString, id));
        EXPECT_FALSE(started) << id.toStdString();
        QMetaObject::invokeMethod(&state->calendar(), "generatePreMeetingBrief", Q_ARG(QString, id));
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_FALSE(state->calendar().activeBrief()) << id.toStdString();
        EXPECT_FALSE(state->calendar().briefGeneratedForEventID()) << id.toStdString();
        EXPECT_TRUE(state->library().allRecordings().empty()) << id.toStdString();
    }

    // The retro has no attendees, so its brief is the notice, made at once.
    QMetaObject::invokeMethod(&state->calendar(), "generatePreMeetingBrief", Q_ARG(QString, "work/retro"));
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    ASSERT_TRUE(state->calendar().activeBrief());
    EXPECT_EQ(state->calendar().activeBrief()->meetingTitle, "work/retro");
    EXPECT_EQ(state->calendar().briefGeneratedForEventID(), "work/retro");

    // The new recording takes its title from the event.
    EXPECT_TRUE(state->calendar().startRecording("work/sync"));
    ASSERT_FALSE(state->library().allRecordings().empty());
    EXPECT_EQ(state->library().allRecordings().front().title, "work/sync");
    // Lets the work begun by the recording finish before the state is destroyed; the result isn't
    // checked here.
    state->waitForBackgroundWork(std::chrono::seconds(20));
}
