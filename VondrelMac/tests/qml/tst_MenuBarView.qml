import QtQuick
import QtTest
import VondrelMac

TestCase {
    id: testCase
    name: "MenuBarView"
    when: windowShown

    // Stands in for the tray's model: what it shows is set by the test, and
    // each action is written down.
    Component {
        id: fakeModelComponent
        QtObject {
            property string panelSection: "idle"
            property string recordingTitle: ""
            property string elapsedText: "62:05"
            property string meetingTitle: "Weekly sync"
            property string meetingTimeRange: "9:00 AM \u2013 9:30 AM"
            property string meetingService: ""
            property string meetingAttendees: ""
            property bool meetingHasLink: false
            property var calls: []
            function quickRecord() { calls = calls.concat(["quickRecord"]) }
            function stopRecording() { calls = calls.concat(["stopRecording"]) }
            function startRecording() { calls = calls.concat(["startRecording"]) }
            function joinMeeting() { calls = calls.concat(["joinMeeting"]) }
        }
    }

    Component {
        id: windowComponent
        MenuBarPanelWindow {}
    }

    function openPanel(state) {
        const model = createTemporaryObject(fakeModelComponent, testCase, state)
        const window = createTemporaryObject(windowComponent, testCase, { model: model })
        verify(window)
        window.show()
        waitForRendering(window.contentItem)
        return window
    }

    function shownSections(window) {
        return ["recordingSection", "meetingSection", "idleSection"].filter(name => findChild(window.contentItem, name).visible)
    }

    function test_oneSectionAtATime_data() {
        return [
            { tag: "recording", state: { panelSection: "recording" }, section: "recordingSection" },
            { tag: "meeting", state: { panelSection: "meeting" }, section: "meetingSection" },
            { tag: "idle", state: { panelSection: "idle" }, section: "idleSection" },
        ]
    }
    function test_oneSectionAtATime(data) {
        const window = openPanel(data.state)
        compare(shownSections(window), [data.section])
        compare(window.width, 280)
        // The window is as tall as the section it shows.
        const section = findChild(window.contentItem, data.section)
        compare(window.height, section.height)
        verify(gallery.save(window.contentItem, "tray-panel-" + data.tag))
    }

    function test_recordingSection_data() {
        return [
            { tag: "untitled", title: "", heading: "Recording" },
            { tag: "titled", title: "Budget review", heading: "Budget review" },
        ]
    }
    function test_recordingSection(data) {
        const window = openPanel({ panelSection: "recording", recordingTitle: data.title })
        compare(findChild(window.contentItem, "recordingTitle").text, data.heading)
        compare(findChild(window.contentItem, "elapsed").text, "62:05")
    }

    function test_meetingSection_data() {
        return [
            { tag: "bare", service: "", attendees: "", link: false },
            { tag: "full", service: "Teams", attendees: "Ana, Bo", link: true },
        ]
    }
    function test_meetingSection(data) {
        const window = openPanel({ panelSection: "meeting", meetingService: data.service,
            meetingAttendees: data.attendees, meetingHasLink: data.link })
        const item = name => findChild(window.contentItem, name)
        compare(item("meetingTitle").text, "Weekly sync")
        compare(item("meetingTimeRange").text, "9:00 AM \u2013 9:30 AM")
        compare(item("serviceDot").visible, data.service !== "")
        compare(item("meetingService").visible, data.service !== "")
        compare(item("attendees").visible, data.attendees !== "")
        compare(item("attendeeNames").text, data.attendees)
        // Start Recording has the row to itself unless there is a link to join.
        compare(item("joinButton").visible, data.link)
        compare(item("startButton").width, data.link ? (256 - 8) / 2 : 256)
    }

    // Every button calls its action once and leaves the panel open.
    function test_actions_data() {
        return [
            { tag: "quick record", section: "idle", button: "quickRecordButton", call: "quickRecord" },
            { tag: "start recording", section: "meeting", button: "startButton", call: "startRecording" },
            { tag: "join meeting", section: "meeting", button: "joinButton", call: "joinMeeting" },
            { tag: "stop recording", section: "recording", button: "stopButton", call: "stopRecording" },
        ]
    }
    function test_actions(data) {
        const window = openPanel({ panelSection: data.section, meetingHasLink: true })
        mouseClick(findChild(window.contentItem, data.button))
        compare(window.model.calls, [data.call])
        verify(window.visible)
        compare(shownSections(window), [data.section + "Section"])
    }

    function test_returnStartsTheShownMeeting() {
        const window = openPanel({ panelSection: "meeting" })
        window.requestActivate()
        tryCompare(window, "active", true)
        keyClick(Qt.Key_Return)
        compare(window.model.calls, ["startRecording"])
        window.model.panelSection = "idle"
        keyClick(Qt.Key_Return)
        compare(window.model.calls, ["startRecording"])
    }
}
