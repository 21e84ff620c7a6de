#pragma once

#include "VondrelMac/tests/State/AppStateFixture.h"
#include "VondrelMac/tests/State/ScriptedCalendarSource.h"

namespace vondrel::test {

// An application state over a scripted calendar.
class CalendarStateTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        makeCalendarSource = [this] { return source; };
    }

    // An event starting `startIn` seconds from the test clock's now.
    CalendarEvent event(const std::string& id, double startIn, double length = 1800, bool allDay = false) const
    {
        CalendarEvent result;
        result.id = id;
        result.title = id;
        result.startDate = at(startIn);
        result.endDate = at(startIn + length);
        result.isAllDay = allDay;
        return result;
    }

    platform::Date at(double secondsFromNow) const
    {
        return clock->wallNow()
            + std::chrono::duration_cast<platform::Date::duration>(std::chrono::duration<double>(secondsFromNow));
    }

    // Starts the calendar as the launch does and waits for it to settle.
    void launch(AppState& state)
    {
        QObject::connect(&state.calendar(), &CalendarArea::calendarPassFinished, [this] { ++passes; });
        state.calendar().loadCalendarsAtLaunch();
        ASSERT_TRUE(state.waitForBackgroundWork(std::chrono::seconds(10)));
    }

    // Lets the loop's next pause end and waits until that pass ran its checks
    // and, when `settle`, what it started has finished.
    void pass(AppState& state, std::chrono::seconds step = std::chrono::seconds(60), bool settle = true)
    {
        ASSERT_TRUE(waitForSleepers(1));
        const int before = passes;
        clock->advance(step);
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return passes > before; }));
        if (settle) {
            ASSERT_TRUE(state.waitForBackgroundWork(std::chrono::seconds(10)));
        }
    }

    static std::vector<std::string> ids(const std::vector<CalendarEvent>& events)
    {
        std::vector<std::string> result;
        for (const auto& e : events)
            result.push_back(e.id);
        return result;
    }

    std::shared_ptr<ScriptedCalendarSource> source = std::make_shared<ScriptedCalendarSource>();
    int passes = 0;
};

} // namespace vondrel::test
