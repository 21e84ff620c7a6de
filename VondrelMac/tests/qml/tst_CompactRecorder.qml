import QtQuick
import QtTest
import VondrelCore
import VondrelMac

TestCase {
    id: testCase
    name: "CompactRecorder"
    when: windowShown
    visible: true
    width: 420
    height: 640

    // The narrow window: the recorder over the theme's background.
    Component {
        id: windowComponent
        Rectangle {
            property alias recorder: shown
            property VondrelTheme theme: VondrelTheme {}
            property MainWindowState windowState: MainWindowState {}
            width: 420
            height: 640
            color: theme.background
            CompactRecorder {
                id: shown
                windowState: parent.windowState
                theme: parent.theme
            }
        }
    }

    readonly property var someLevels: [0.1, 0.3, 0.6, 0.9, 0.5, 0.2, 0.4, 0.8, 0.7, 0.3, 0.15, 0.5, 0.65, 0.35, 0.25, 0.45,
        0.75, 0.55, 0.2, 0.1, 0.3, 0.6, 0.85, 0.4, 0.2, 0.5, 0.7, 0.3, 0.2, 0.4]

    function makeWindow() {
        // A binding that breaks or a missing name shows as a warning.
        failOnWarning(/.*/)
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        frames.rendered(window)
        return window
    }

    function cleanup() {
        recorders.showIdle()
        recorders.setUpcomingMeetings([], [])
        clocks.unpin()
    }

    function test_elapsedTime_data() {
        return [
            { tag: "0 s", seconds: 0, label: "0:00" },
            { tag: "59 s", seconds: 59, label: "0:59" },
            { tag: "60 s", seconds: 60, label: "1:00" },
            { tag: "65 s", seconds: 65, label: "1:05" },
            { tag: "3,600 s", seconds: 3600, label: "60:00" },
            { tag: "3,725 s", seconds: 3725, label: "62:05" },
        ]
    }
    function test_elapsedTime(data) {
        const window = makeWindow()
        recorders.showRecording(false, data.seconds, someLevels)
        const elapsed = findChild(window.recorder, "compactElapsed")
        tryVerify(() => elapsed.visible)
        compare(elapsed.text, data.label)
        verify(!findChild(window.recorder, "compactRecordPrompt").visible)
    }

    function test_pausingSwapsTheIconTheColourAndTheLabel_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }
    function test_pausingSwapsTheIconTheColourAndTheLabel(data) {
        const window = makeWindow()
        window.theme.scheme = data.scheme
        recorders.showRecording(false, 125, someLevels)
        const recorder = window.recorder
        const pause = findChild(recorder, "compactPauseButton")
        const stop = findChild(recorder, "compactStopButton")
        const elapsed = findChild(recorder, "compactElapsed")
        const label = findChild(recorder, "compactPausedLabel")
        const waveform = findChild(recorder, "compactWaveform")
        tryVerify(() => pause.visible)
        compare(findChild(pause, "faceSymbol").name, "pause.fill")
        compare(pause.Accessible.name, "Pause")
        compare(stop.Accessible.name, "Stop")
        verify(Qt.colorEqual(elapsed.color, window.theme.text))
        verify(!label.visible)
        verify(!waveform.isPaused)
        compare(waveform.height, 80)

        // The button's own call pauses the area.
        mouseClick(pause)
        verify(AppState.recording.isPaused)
        compare(findChild(pause, "faceSymbol").name, "play.fill")
        compare(pause.Accessible.name, "Resume")
        verify(Qt.colorEqual(elapsed.color, VondrelColors.tomato))
        verify(label.visible)
        compare(label.text, "paused")
        compare(label.font.capitalization, Font.AllUppercase)
        verify(Qt.colorEqual(label.color, VondrelColors.tomato))
        verify(waveform.isPaused)

        // White in both schemes, ringed in the scheme's text colour, with an
        // ink glyph that shows on the white in both.
        const circle = findChild(pause, "faceCircle")
        verify(Qt.colorEqual(circle.color, "white"), String(circle.color))
        verify(Qt.colorEqual(circle.border.color, window.theme.text))
        verify(Qt.colorEqual(findChild(pause, "faceSymbol").color, VondrelColors.ink))
        verify(Qt.colorEqual(findChild(stop, "faceCircle").color, VondrelColors.tomato))
        compare(findChild(stop, "faceSymbol").name, "stop.fill")

        mouseClick(pause)
        verify(!AppState.recording.isPaused)
        compare(findChild(pause, "faceSymbol").name, "pause.fill")
        verify(Qt.colorEqual(elapsed.color, window.theme.text))
        verify(!label.visible)
    }

    function test_nextMeetingTimeTurnsRedWithinFiveMinutes_data() {
        return [
            { tag: "in 300 s", offset: 300, red: true },
            { tag: "in 301 s", offset: 301, red: false },
            { tag: "now", offset: 0, red: true },
            { tag: "1 s ago", offset: -1, red: false },
        ]
    }
    function test_nextMeetingTimeTurnsRedWithinFiveMinutes(data) {
        const window = makeWindow()
        const now = new Date(2024, 2, 14, 9, 0, 0)
        window.recorder.now = now
        const start = new Date(now.getTime() + data.offset * 1000)
        recorders.setUpcomingMeetings(["Design review", "Later sync"], [start, new Date(now.getTime() + 3600 * 1000)])
        const hints = findChildren(window.recorder, "nextMeetingHint").filter(hint => hint.visible)
        compare(hints.length, 1, "only the first meeting")
        compare(findChild(hints[0], "nextMeetingTitle").text, "Design review")
        const time = findChild(hints[0], "nextMeetingTime")
        compare(time.text, Qt.formatTime(start, "h:mm AP"))
        verify(Qt.colorEqual(time.color, data.red ? VondrelColors.lightAccent2 : window.theme.textTertiary), String(time.color))
    }

    // Nothing but the minute passes: the state's clock, read on its tick, turns the time red.
    function test_nextMeetingTimeTurnsRedAsTheClockMovesOnTheMinuteTick() {
        clocks.pinLocal(2024, 3, 14, 9, 0)
        const window = makeWindow()
        const start = new Date(2024, 2, 14, 9, 10, 0)
        recorders.setUpcomingMeetings(["Design review"], [start])
        const time = findChild(findChildren(window.recorder, "nextMeetingHint").filter(hint => hint.visible)[0], "nextMeetingTime")
        verify(Qt.colorEqual(time.color, window.theme.textTertiary), String(time.color))
        clocks.pinLocal(2024, 3, 14, 9, 6)
        AppState.minuteTick()
        verify(Qt.colorEqual(time.color, VondrelColors.lightAccent2), String(time.color))
    }

    function test_idleShowsThePromptAndNoHintWithoutMeetings() {
        const window = makeWindow()
        const prompt = findChild(window.recorder, "compactRecordPrompt")
        verify(prompt.visible)
        verify(!findChild(window.recorder, "compactRecordingControls").visible)
        compare(findChildren(window.recorder, "nextMeetingHint").length, 0)
        const record = findChild(window.recorder, "compactRecordButton")
        compare(record.Accessible.name, "Record")
        compare(record.width, 96)
        compare(findChild(record, "faceShadow").x, 5)
        const picker = findChild(window.recorder, "compactAudioSourcePicker")
        verify(picker.isCompact)
        verify(picker.width <= 260)
    }

    function findChildren(item, name) {
        const found = []
        const visit = node => {
            if (node.objectName === name)
                found.push(node)
            for (let i = 0; i < node.children.length; ++i)
                visit(node.children[i])
        }
        visit(item)
        return found
    }

    function test_galleryInBothSchemes_data() {
        const rows = []
        for (const [tag, scheme] of [["light", VondrelTheme.Light], ["dark", VondrelTheme.Dark]]) {
            rows.push({ tag: "idle-" + tag, scheme: scheme, state: "idle" })
            rows.push({ tag: "recording-" + tag, scheme: scheme, state: "recording" })
            rows.push({ tag: "paused-" + tag, scheme: scheme, state: "paused" })
        }
        return rows
    }
    function test_galleryInBothSchemes(data) {
        const window = makeWindow()
        window.theme.scheme = data.scheme
        const now = new Date()
        window.recorder.now = now
        if (data.state === "idle")
            recorders.setUpcomingMeetings(["Weekly design review with the platform team"], [new Date(now.getTime() + 240 * 1000)])
        else
            recorders.showRecording(data.state === "paused", 3725, someLevels)
        // A frame to paint the canvases in, and one that shows them.
        verify(frames.rendered(window))
        verify(frames.rendered(window))
        verify(gallery.save(window, "compact-recorder-" + data.tag))
    }
}
