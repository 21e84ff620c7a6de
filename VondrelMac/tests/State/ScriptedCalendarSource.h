#pragma once

#include "VondrelCore/Calendar/CalendarEventSource.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace vondrel::test {

// A calendar that answers what the test scripted; queries come from worker
// threads. The held query (by number, from 1) answers what was scripted when
// it came, once the gate opens.
class ScriptedCalendarSource : public CalendarEventSource {
public:
    CalendarAuthorization authorizationStatus() override
    {
        std::lock_guard lock(mutex);
        return status;
    }
    bool requestAccess() override
    {
        std::lock_guard lock(mutex);
        ++accessRequests;
        if (requestFails)
            throw std::runtime_error("request failed");
        return grant;
    }
    std::vector<CalendarInfo> calendars() override
    {
        std::lock_guard lock(mutex);
        return calendarList;
    }
    std::vector<CalendarEvent> events(const CalendarIDs& calendarIDs, double within) override
    {
        std::unique_lock lock(mutex);
        queriedIDs.push_back(calendarIDs);
        windows.push_back(within);
        // Event ids start with their calendar's id and a "/".
        std::vector<CalendarEvent> script;
        for (const auto& event : eventList)
            if (!calendarIDs || calendarIDs->contains(event.id.substr(0, event.id.find('/'))))
                script.push_back(event);
        const bool fail = queryFails;
        if (heldQuery == queriedIDs.size())
            opened.wait(lock, [this] { return gateOpen; });
        if (fail)
            throw std::runtime_error("query failed");
        return script;
    }

    void set(std::vector<CalendarEvent> events)
    {
        std::lock_guard lock(mutex);
        eventList = std::move(events);
    }
    void setGate(bool open)
    {
        std::lock_guard lock(mutex);
        gateOpen = open;
        opened.notify_all();
    }
    size_t queries()
    {
        std::lock_guard lock(mutex);
        return queriedIDs.size();
    }

    std::mutex mutex;
    std::condition_variable opened;
    CalendarAuthorization status = CalendarAuthorization::authorized;
    bool grant = true;
    bool requestFails = false;
    bool queryFails = false;
    bool gateOpen = false;
    size_t heldQuery = 0;
    int accessRequests = 0;
    std::vector<CalendarInfo> calendarList;
    std::vector<CalendarEvent> eventList;
    std::vector<CalendarIDs> queriedIDs;
    std::vector<double> windows;
};

} // namespace vondrel::test
