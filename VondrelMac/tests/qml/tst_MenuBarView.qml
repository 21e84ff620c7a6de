import QtQuick
import QtTest
import VondrelMac

TestCase {
    id: testCase
    name: "MenuBarView"
    when: windowShown

    Component {
        id: windowComponent
        MenuBarPanelWindow {}
    }

    // The tray's model over a world the test sets (see TrayTestSupport).
    function openPanel(world) {
        const model = trays.make(world)
        const window = createTemporaryObject(windowComponent, testCase, { model: model })
        verify(window)
        window.show()
        frames.rendered(window.contentItem)
        return window
    }

    function shownSections(window) {
        return ["recordingSection", "meetingSection", "idleSection"].filter(name => findChild(window.contentItem, name).visible)
    }

    function test_oneSectionAtATime_data() {
        return [
            { tag: "recording", world: { recording: true }, section: "recordingSection" },
            // A recording wins over a meeting.
            { tag: "recording in a meeting", world: { recording: true, meeting: true }, section: "recordingSection" },
            { tag: "meeting", world: { meeting: true }, section: "meetingSection" },
            { tag: "idle", world: {}, section: "idleSection" },
        ]
    }
    function test_oneSectionAtATime(data) {
        const window = openPanel(data.world)
        compare(shownSections(window), [data.section])
        compare(window.width, 280)
        // The window is as tall as the section it shows.
        const section = findChild(window.contentItem, data.section)
        compare(window.height, section.height)
        if (data.tag !== "recording in a meeting")
            verify(gallery.save(window.contentItem, "tray-panel-" + data.tag))
    }

    function test_recordingSection_data() {
        return [
            { tag: "untitled", title: "", heading: "Recording" },
            { tag: "titled", title: "Budget review", heading: "Budget review" },
        ]
    }
    function test_recordingSection(data) {
        const window = openPanel({ recording: true, recordingTitle: data.title })
        compare(findChild(window.contentItem, "recordingTitle").text, data.heading)
        compare(findChild(window.contentItem, "elapsed").text, "62:05")
    }

    function test_meetingSection_data() {
        return [
            { tag: "bare", link: "", service: "", attendees: [] },
            { tag: "full", link: "https://teams.microsoft.com/l/meetup-join/1", service: "Teams", attendees: ["Ana", "Bo"] },
        ]
    }
    function test_meetingSection(data) {
        const window = openPanel({ meeting: true, link: data.link, attendees: data.attendees })
        const item = name => findChild(window.contentItem, name)
        compare(item("meetingTitle").text, "Weekly sync")
        compare(item("meetingTimeRange").text, "9:00 AM \u2013 9:30 AM")
        compare(item("serviceDot").visible, data.service !== "")
        compare(item("meetingService").visible, data.service !== "")
        compare(item("meetingService").text, data.service)
        compare(item("attendees").visible, data.attendees.length > 0)
        compare(item("attendeeNames").text, data.attendees.join(", "))
        // Start Recording has the row to itself unless there is a link to join.
        const link = data.link !== ""
        compare(item("joinButton").visible, link)
        compare(item("startButton").width, link ? (256 - 8) / 2 : 256)
    }

    // Every button calls its action once and leaves the panel open.
    function test_actions_data() {
        const link = "https://zoom.us/j/42"
        return [
            { tag: "quick record", world: {}, section: "idle", button: "quickRecordButton", call: "toggleRecording" },
            { tag: "start recording", world: { meeting: true, link: link }, section: "meeting", button: "startButton",
              call: "startRecording Weekly sync" },
            { tag: "join meeting", world: { meeting: true, link: link }, section: "meeting", button: "joinButton",
              call: "openMeetingLink " + link },
            { tag: "stop recording", world: { recording: true }, section: "recording", button: "stopButton",
              call: "toggleRecording" },
        ]
    }
    function test_actions(data) {
        const window = openPanel(data.world)
        mouseClick(findChild(window.contentItem, data.button))
        compare(trays.calls(window.model), [data.call])
        verify(window.visible)
        compare(shownSections(window), [data.section + "Section"])
    }

    function test_returnStartsTheShownMeeting() {
        const window = openPanel({ meeting: true })
        window.requestActivate()
        tryCompare(window, "active", true)
        keyClick(Qt.Key_Return)
        compare(trays.calls(window.model), ["startRecording Weekly sync"])
        trays.change(window.model, {})
        compare(shownSections(window), ["idleSection"])
        keyClick(Qt.Key_Return)
        compare(trays.calls(window.model), ["startRecording Weekly sync"])
    }
}
