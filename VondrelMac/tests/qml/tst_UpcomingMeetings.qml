import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The home screen's upcoming meetings on the program's state: generated
// .ics calendars read through the calendar source with consent (or events
// listed in the calendar area directly), the clock pinned to 9:30 on
// March 5, 2026 in Berlin. Rows, starting soon, attendees, arming, briefs
// against the provider's loopback stand-in, the calendar filter and a row
// click that starts a recording.
TestCase {
    id: testCase
    name: "UpcomingMeetings"
    when: windowShown
    visible: true
    width: 700
    height: 600

    Component {
        id: hostComponent
        Rectangle {
            id: host
            property bool dark: false
            readonly property VondrelTheme theme: VondrelTheme {
                scheme: host.dark ? VondrelTheme.Dark : VondrelTheme.Light
            }
            readonly property MainWindowState windowState: MainWindowState {}
            readonly property UpcomingMeetingsSection section: section
            width: 640
            height: section.height + 40
            color: theme.background

            UpcomingMeetingsSection {
                id: section
                x: 20
                y: 20
                width: parent.width - 40
                windowState: host.windowState
                theme: host.theme
            }
        }
    }

    // Reads the brief's age as the card binds it.
    Component {
        id: ageReader
        QtObject {
            readonly property real seconds: AppState.calendar.activeBrief.secondsSinceGenerated ?? -1
        }
    }

    function init() {
        failOnWarning(/.*/)
        clocks.pinLocal(2026, 3, 5, 9, 30)
    }

    function cleanup() {
        if (AppState.recording.isRecording) {
            AppState.recording.toggleRecording()
            tryCompare(AppState.recording, "isRecording", false, 15000)
        }
        soundServer.releaseSoundServer()
        upcoming.reset()
        clocks.unpin()
    }

    function makeHost(properties) {
        const host = createTemporaryObject(hostComponent, testCase, properties || {})
        verify(host !== null)
        frames.rendered(host)
        return host
    }

    // The calendar "work" with `events`, read at launch.
    function connect(events) {
        calendarFiles.writeCalendar("work", "Work", "#1BADF8", events)
        verify(upcoming.launchCalendar())
    }

    // The rows shown, top to bottom.
    function rows(host) {
        const found = []
        const children = host.section.children
        for (let i = 0; i < children.length; ++i)
            if (children[i].objectName === "upcomingMeetingRow" && children[i].visible)
                found.push(children[i])
        return found.sort((a, b) => a.y - b.y)
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }

    function test_fiveEventsShowTheFirstThreeByStart() {
        connect([
            { uid: "c", title: "Planning", startIn: 3600 },
            { uid: "a", title: "Stand-up", startIn: 600 },
            { uid: "e", title: "Retro", startIn: 7200 },
            { uid: "b", title: "Design review", startIn: 1800 },
            { uid: "d", title: "One-on-one", startIn: 5400 },
        ])
        compare(AppState.calendar.upcomingEvents.count, 5)
        const host = makeHost()
        const shown = rows(host)
        compare(shown.map(row => row.title), ["Stand-up", "Design review", "Planning"])
        compare(shown.map(row => row.eventID), ["work.ics/a", "work.ics/b", "work.ics/c"])
        compare(part(host, "upcomingLabel").text, "UPCOMING")
        // A later refresh that drops the first brings the fourth up.
        calendarFiles.writeCalendar("work", "Work", "#1BADF8", [
            { uid: "c", title: "Planning", startIn: 3600 },
            { uid: "e", title: "Retro", startIn: 7200 },
            { uid: "b", title: "Design review", startIn: 1800 },
            { uid: "d", title: "One-on-one", startIn: 5400 },
        ])
        verify(upcoming.launchCalendar())
        tryVerify(() => rows(host).map(row => row.title).join() === "Design review,Planning,One-on-one")
    }

    function test_startingSoon_data() {
        return [
            { tag: "starting now", event: { startIn: 0 }, soon: true, start: "9:30 AM", end: "10:00 AM" },
            { tag: "300 s ahead", event: { startIn: 300 }, soon: true, start: "9:35 AM", end: "10:05 AM" },
            { tag: "301 s ahead", event: { startIn: 301 }, soon: false, start: "9:35 AM", end: "10:05 AM" },
            { tag: "running", event: { startIn: -600, minutes: 60 }, soon: false, start: "9:20 AM", end: "10:20 AM" },
            { tag: "afternoon", event: { startIn: 6 * 3600, minutes: 45 }, soon: false, start: "3:30 PM", end: "4:15 PM" },
            { tag: "all day", event: { allDay: true }, soon: false, start: "", end: "" },
        ]
    }
    function test_startingSoon(data) {
        connect([Object.assign({ uid: "sync", title: "Sync" }, data.event)])
        const host = makeHost()
        const row = rows(host)[0]
        verify(row)
        compare(row.startingSoon, data.soon)
        const accent = VondrelColors.lightAccent2
        const start = part(row, "upcomingStart")
        const allDay = part(row, "upcomingAllDay")
        compare(allDay.visible, data.start === "")
        compare(start.visible, data.start !== "")
        if (data.start !== "") {
            compare(start.text, data.start)
            compare(part(row, "upcomingEnd").text, data.end)
            verify(Qt.colorEqual(start.color, data.soon ? accent : host.theme.text), "start colour")
        } else {
            compare(allDay.text, "All Day")
        }
        verify(Qt.colorEqual(part(row, "upcomingDot").color, data.soon ? accent : host.theme.hairline), "dot")
        const frame = part(row, "upcomingRowFrame")
        verify(Qt.colorEqual(frame.color, data.soon ? Qt.rgba(accent.r, accent.g, accent.b, 0.05) : host.theme.surfaceAlt), "frame fill")
        verify(Qt.colorEqual(frame.border.color, data.soon ? Qt.rgba(accent.r, accent.g, accent.b, 0.2) : host.theme.hairline), "frame border")
    }

    // No timer of its own: a minute on, the 301-second meeting is starting
    // soon once the calendar publishes a change (here a new meeting).
    function test_startingSoonFollowsTheStatesClock() {
        connect([{ uid: "sync", title: "Sync", startIn: 301 }])
        const host = makeHost()
        const row = rows(host)[0]
        verify(!row.startingSoon)
        clocks.pinLocal(2026, 3, 5, 9, 31)
        verify(!row.startingSoon, "not before the calendar changes")
        calendarFiles.writeCalendar("work", "Work", "#1BADF8", [
            { uid: "sync", title: "Sync", startIn: 241 },
            { uid: "later", title: "Later", startIn: 3600 },
        ])
        verify(upcoming.launchCalendar())
        compare(rows(host).length, 2)
        tryCompare(row, "startingSoon", true)
    }

    // Texts grow with the window's zoom; symbols keep their size.
    function test_zoomScalesTheTexts() {
        connect([{ uid: "sync", title: "Sync", startIn: 900, emails: ["ana@example.com"] }])
        const host = makeHost()
        const row = rows(host)[0]
        const texts = [
            { item: part(host, "upcomingLabel"), size: 10 },
            { item: part(host, "calendarFilterLabel"), size: 10 },
            { item: part(row, "upcomingStart"), size: 11 },
            { item: part(row, "upcomingEnd"), size: 11 },
            { item: part(row, "upcomingTitle"), size: 13 },
            { item: part(row, "upcomingAttendees"), size: 10 },
            { item: part(row, "briefLabel"), size: 9 },
        ]
        for (const zoom of [1, 1.5]) {
            host.windowState.zoomLevel = zoom
            for (const text of texts)
                fuzzyCompare(VondrelFonts.designSize(text.item.font), text.size * zoom, 1e-6, text.item.objectName)
            compare(part(row, "briefSymbol").width, 10)
            compare(part(row, "autoRecordSymbol").width, 10)
        }
    }

    function test_attendees_data() {
        return [
            { tag: "none", emails: [], line: "" },
            { tag: "one", emails: ["ana@example.com"], line: "ana@example.com" },
            { tag: "five", emails: ["ana@example.com", "bo@example.com", "cy@example.com", "dee@example.com", "eve@example.com"],
              line: "ana@example.com, bo@example.com, cy@example.com" },
        ]
    }
    function test_attendees(data) {
        connect([{ uid: "sync", title: "Sync", startIn: 900, emails: data.emails }])
        const row = rows(makeHost())[0]
        const line = part(row, "upcomingAttendees")
        compare(line.visible, data.line !== "")
        compare(line.text, data.line)
        compare(part(row, "upcomingTitle").text, "Sync")
        compare(part(row, "upcomingTitle").maximumLineCount, 1)
        compare(row.Accessible.description, "Click to start recording Sync")
    }

    function test_meetingLinkIcon_data() {
        return [
            { tag: "a video link", url: "https://meet.google.com/abc-defg-hij", icon: true },
            { tag: "a plain page", url: "https://example.com/agenda", icon: false },
            { tag: "none", url: "", icon: false },
        ]
    }
    function test_meetingLinkIcon(data) {
        connect([{ uid: "sync", title: "Sync", startIn: 900, url: data.url }])
        compare(part(rows(makeHost())[0], "meetingLinkIcon").visible, data.icon)
    }

    // Through the buttons and read back from the state: one mark at most.
    function test_armingMovesAndClearsTheOneMark() {
        connect([
            { uid: "a", title: "Alpha", startIn: 1800 },
            { uid: "b", title: "Beta", startIn: 3600 },
        ])
        const host = makeHost()
        const [alpha, beta] = rows(host)
        const steps = [
            { click: alpha, armed: "work.ics/a" },
            { click: beta, armed: "work.ics/b" },
            { click: beta, armed: "" },
        ]
        for (const step of steps) {
            mouseClick(part(step.click, "autoRecordButton"))
            compare(AppState.calendar.autoRecordEventID, step.armed)
            for (const row of [alpha, beta]) {
                const armed = row.eventID === step.armed
                compare(row.armed, armed, row.title)
                const button = part(row, "autoRecordButton")
                compare(part(button, "autoRecordSymbol").name, armed ? "clock.badge.checkmark.fill" : "clock")
                compare(part(button, "autoRecordLabel").visible, armed)
                compare(button.text, armed ? "Cancel auto-record" : "Auto-record when this meeting starts")
            }
        }
        verify(!AppState.recording.isRecording, "no button started a recording")
    }

    // Two occurrences of one recurring meeting in the window are two rows,
    // armed one at a time.
    function test_occurrencesOfOneMeetingAreArmedSeparately() {
        connect([{ uid: "weekly", title: "Weekly sync", startIn: 1800, rule: "FREQ=HOURLY;INTERVAL=4;COUNT=2" }])
        const shown = rows(makeHost())
        compare(shown.length, 2)
        compare(shown[0].title, shown[1].title)
        verify(shown[0].eventID !== shown[1].eventID)
        mouseClick(part(shown[1], "autoRecordButton"))
        compare(AppState.calendar.autoRecordEventID, shown[1].eventID)
        verify(!shown[0].armed)
        verify(shown[1].armed)
    }

    // A brief is asked once while it is being made and once per event:
    // another event's brief asks for that one, and the first event's button
    // then shows the brief made for it again, as it does after ×. The card's
    // age follows the window's minute tick.
    function test_briefIsAskedOncePerEvent() {
        upcoming.startBriefProvider()
        const earlier = recordings.addRecording("Budget review of February", true)
        connect([
            { uid: "budget", title: "Budget review", startIn: 1800, emails: ["ana@example.com"], names: ["Ana"] },
            { uid: "plan", title: "Budget review follow-up", startIn: 3600, emails: ["bo@example.com"], names: ["Bo"] },
        ])
        const [budget, plan] = rows(makeHost())
        const before = AppState.library.allRecordings.count

        upcoming.holdBriefReplies(true)
        mouseClick(part(budget, "briefButton"))
        tryCompare(AppState.calendar, "isGeneratingBrief", true)
        mouseClick(part(budget, "briefButton"))
        upcoming.holdBriefReplies(false)
        tryCompare(AppState.calendar, "isGeneratingBrief", false, 10000)
        compare(upcoming.briefRequests(), 1)
        compare(AppState.calendar.activeBrief.meetingTitle, "Budget review")
        compare(AppState.calendar.activeBrief.content, "LAST TIME:\nWe agreed on the budget.")

        const steps = [
            { row: budget, requests: 1, title: "Budget review" },
            { row: plan, requests: 2, title: "Budget review follow-up" },
            { row: budget, requests: 2, title: "Budget review" },
        ]
        for (const step of steps) {
            mouseClick(part(step.row, "briefButton"))
            tryCompare(AppState.calendar, "isGeneratingBrief", false, 10000)
            compare(upcoming.briefRequests(), step.requests, step.title)
            compare(AppState.calendar.activeBrief.meetingTitle, step.title)
        }
        AppState.calendar.dismissBrief()
        verify(!AppState.calendar.hasActiveBrief)
        mouseClick(part(plan, "briefButton"))
        tryCompare(AppState.calendar, "hasActiveBrief", true)
        compare(AppState.calendar.activeBrief.meetingTitle, "Budget review follow-up")
        compare(upcoming.briefRequests(), 2, "shown again, not asked again")

        const age = ageReader.createObject(testCase)
        const ageBefore = age.seconds
        clocks.pinLocal(2026, 3, 5, 9, 35)
        AppState.minuteTick()
        tryVerify(() => age.seconds >= ageBefore + 240, 5000, "the age moved on: " + age.seconds)
        age.destroy()
        verify(!AppState.recording.isRecording, "the Brief button started no recording")
        compare(AppState.library.allRecordings.count, before)
        AppState.library.deleteRecording(earlier)
    }

    function test_filterMenuOnlyWithCalendars() {
        upcoming.listEvents([
            { id: "x/1", title: "Unlisted calendar", startIn: 600 },
            { id: "x/2", title: "Second", startIn: 1200 },
        ])
        const host = makeHost()
        compare(rows(host).length, 2)
        const menu = part(host, "calendarFilterMenu")
        verify(!menu.visible)
        verify(part(host, "upcomingLabel").visible)

        connect([{ uid: "sync", title: "Sync", startIn: 900 }])
        tryCompare(menu, "visible", true)
        compare(rows(host).length, 1)
    }

    // The menu checks the enabled calendars; an item switches its calendar
    // and the rows follow.
    function test_filterMenuChecksAndToggles() {
        calendarFiles.writeCalendar("home", "Home", "", [{ uid: "gym", title: "Gym", startIn: 1200 }])
        connect([{ uid: "sync", title: "Sync", startIn: 600 }])
        const host = makeHost()
        compare(rows(host).map(row => row.title), ["Sync", "Gym"])
        const button = part(host, "calendarFilterMenu")
        compare(button.text, "Calendars")

        const steps = [
            { toggle: "", checked: { Home: true, Work: true }, enabled: [], rows: ["Sync", "Gym"] },
            { toggle: "Work", checked: { Home: true, Work: false }, enabled: ["home.ics"], rows: ["Gym"] },
            { toggle: "Home", checked: { Home: false, Work: false }, enabled: [], rows: [] },
            { toggle: "Work", checked: { Home: false, Work: true }, enabled: ["work.ics"], rows: ["Sync"] },
        ]
        for (const step of steps) {
            if (step.toggle !== "") {
                openFilter(button)
                const item = itemTitled(button.menu, step.toggle)
                mouseClick(item)
                tryCompare(button.menu, "visible", false)
                tryVerify(() => rows(host).map(row => row.title).join() === step.rows.join(), 5000,
                          "rows after " + step.toggle)
                compare(AppState.calendar.enabledCalendarIDs.slice().sort(), step.enabled)
            }
            openFilter(button)
            compare(button.menu.count, 2)
            compare(button.menu.itemAt(0).text, "Home", "list order")
            for (const title in step.checked)
                compare(itemTitled(button.menu, title).symbol, step.checked[title] ? "checkmark" : "", title)
            button.menu.close()
            tryCompare(button.menu, "visible", false)
        }
    }

    // A click while the list is still settling after the last toggle can
    // miss the moving button on a loaded machine; it is clicked again then.
    function openFilter(button) {
        frames.rendered(button)
        for (let attempt = 0; attempt < 3 && !button.menu.visible; ++attempt) {
            mouseClick(button)
            for (let waited = 0; waited < 20 && !button.menu.visible; ++waited)
                wait(50)
        }
        tryCompare(button.menu, "opened", true)
        frames.rendered(button.menu.contentItem)
    }

    function itemTitled(menu, title) {
        for (let i = 0; i < menu.count; ++i)
            if (menu.itemAt(i).text === title)
                return menu.itemAt(i)
        fail("no item " + title)
    }

    // A click on the row starts a recording under the meeting's title; the
    // buttons inside did not.
    function test_rowClickStartsARecordingTitledAfterTheMeeting() {
        if (!soundServer.takeSoundServer())
            skip("no test sound server (tools/test starts one)")
        AppState.recording.captureMode = "mic"
        connect([{ uid: "sync", title: "Quarterly planning", startIn: 600, emails: ["ana@example.com"], names: ["Ana"] }])
        const row = rows(makeHost())[0]
        const before = AppState.library.allRecordings.count
        mouseClick(part(row, "autoRecordButton"))
        mouseClick(part(row, "autoRecordButton"))
        verify(!AppState.recording.isRecording)
        compare(AppState.library.allRecordings.count, before)

        mouseClick(part(row, "upcomingTitle"))
        tryCompare(AppState.recording, "isRecording", true, 15000, AppState.sheets.alertMessage)
        const id = AppState.library.activeRecordingID
        compare(AppState.library.recordingTitle(id), "Quarterly planning")
        AppState.recording.toggleRecording()
        tryCompare(AppState.recording, "isRecording", false, 15000)
        tryVerify(() => AppState.library.canDeleteRecording(id), 30000, "processed")
        AppState.library.deleteRecording(id)
    }

    // The label of the tool tip open over `item`'s window that shows `text`.
    function shownTip(item, text) {
        const walk = node => {
            if (node.visible === false)
                return null
            if (node.text === text && node.textFormat !== undefined)
                return node
            for (let i = 0; i < node.children.length; ++i) {
                const found = walk(node.children[i])
                if (found)
                    return found
            }
            return null
        }
        return walk(item.Overlay.overlay)
    }

    // The hover tip names the meeting as the calendar spells it: markup in
    // a title is drawn as text, never read.
    function test_theTipShowsTheTitleAsItIs() {
        const title = "<b>Launch</b> <img src=\"http://127.0.0.1:9/a.png\"> & co"
        connect([{ uid: "launch", title: title, startIn: 3600 }])
        const row = rows(makeHost())[0]
        compare(row.title, title)
        mouseMove(part(row, "upcomingTitle"))
        let label = null
        tryVerify(() => (label = shownTip(row, "Click to start recording " + title)) !== null)
        compare(label.textFormat, Text.PlainText)
        mouseMove(part(row, "briefButton"))
        tryVerify(() => shownTip(row, "Click to start recording " + title) === null, 5000, "the Brief button has its own tip")
    }

    function test_gallery_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_gallery(data) {
        connect([
            { uid: "offsite", title: "Team offsite", allDay: true },
            { uid: "sync", title: "Design sync", startIn: 120, url: "https://meet.google.com/abc-defg-hij",
              emails: ["ana@example.com", "bo@example.com", "cy@example.com", "dee@example.com"] },
            { uid: "review", title: "Budget review with a title long enough to be cut at the end of its line",
              startIn: 5400, minutes: 60, emails: ["finance@example.com"] },
        ])
        AppState.calendar.toggleAutoRecord("work.ics/review")
        const host = makeHost({ dark: data.dark })
        compare(rows(host).length, 3)
        frames.rendered(host)
        verify(gallery.save(host, "upcoming-meetings-" + data.tag))
    }
}
