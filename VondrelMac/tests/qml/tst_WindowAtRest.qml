import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The main window on the program's state draws no frame while nothing on it
// changes: the home screen, empty or with a meeting listed, and a meeting's
// page, also while its recording is paused, once each has settled. A
// recording's breathing dot does draw, and stops drawing with the recording.
TestCase {
    id: testCase
    name: "WindowAtRest"
    when: windowShown

    property ApplicationWindow window: null

    function init() {
        // Offscreen windows cannot pass size limits on; anything else fails.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        // The clock stands still, so that no text changes with the time.
        clocks.pinLocal(2026, 3, 5, 9, 30)
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        frames.rendered(window.contentItem)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => findChild(window.contentView, "mainLayout") !== null)
        window.width = 1400
        window.height = 900
        tryCompare(findChild(window.contentView, "regularLayout"), "visible", true)
    }

    function cleanup() {
        recorders.showIdle()
        recordings.reset()
        frames.dispose(window)
        window = null
        clocks.unpin()
    }

    // Waits until half a second passes without a frame (transitions end,
    // the library loads); false when that never happens.
    function settled() {
        for (let attempt = 0; attempt < 20; ++attempt) {
            if (frames.framesWithin(window, 500) === 0)
                return true
        }
        return false
    }

    // A window that keeps drawing never gives a quiet 2 s; one late
    // start-up change on a loaded machine (the library, the model scan)
    // only costs another look.
    function expectNoFrames(what) {
        settled()
        let drawn = 0
        for (let attempt = 0; attempt < 5; ++attempt) {
            drawn = frames.framesWithin(window, 2000)
            if (drawn === 0)
                break
        }
        compare(drawn, 0, what + " drew " + drawn + " frames in every 2 s; running: "
                + JSON.stringify(frames.runningAnimations(window)))
    }

    function openPage(id) {
        window.contentView.windowState.detailRecordingID = id
        tryVerify(() => {
            const page = findChild(window.contentView, "meetingPage")
            return page !== null && page.visible && page.recordingID === id
        }, 5000, "the meeting's page")
    }

    function test_aStillWindowDrawsNothing_data() {
        return [
            { tag: "the empty home screen", listed: false, page: false, paused: false },
            { tag: "the home screen with a meeting", listed: true, page: false, paused: false },
            { tag: "a meeting's page", listed: true, page: true, paused: false },
            { tag: "a meeting's page with its recording paused", listed: true, page: true, paused: true },
        ]
    }

    function test_aStillWindowDrawsNothing(data) {
        if (data.listed) {
            // The first showing loads the library; the meeting joins it after.
            settled()
            const id = recordings.addRecording("Budget review", true)
            recordings.addTranscriptTurn(id, "We agreed on the budget.")
            if (data.paused) {
                AppState.library.activeRecordingID = id
                recorders.showRecording(true, 65, [0.2, 0.5, 0.3])
            }
            if (data.page)
                openPage(id)
            if (data.paused)
                tryVerify(() => findChild(window.contentView, "liveCardPauseMark") !== null
                          && findChild(window.contentView, "liveCardPauseMark").visible, 5000, "the live card, paused")
        }
        expectNoFrames(data.tag)
    }

    function test_theRecordingDotBreathesOnlyWhileItRecords() {
        verify(settled(), "the window settles")
        recorders.showRecording(false, 65, [])
        const capsule = findChild(window.contentView, "recordingStatusCapsule")
        tryCompare(capsule, "visible", true)
        // Past the capsule's own appearance, only the dot moves.
        tryVerify(() => {
            const running = frames.runningAnimations(window)
            return running.length > 0 && running.every(path => path.indexOf('"recordingDot"') >= 0)
        }, 5000, "only the dot moves")
        verify(frames.framesWithin(window, 2000) > 10, "the header's dot breathes")
        recorders.showIdle()
        tryCompare(capsule, "visible", false)
        expectNoFrames("the header after the recording")
    }
}
