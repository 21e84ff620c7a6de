import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// A meeting's page through the main window, on the test sound server's sine
// microphone, fake engines and a loopback stand-in for the cloud's notes:
// the live view in the list and the live card on the page while it is
// recorded, pause and resume, the transcription line, the transcript card
// and the notes once it ends, both editors kept in the library file, and
// the transcript panel playing it.
TestCase {
    id: testCase
    name: "MeetingPageEndToEnd"
    when: windowShown

    property ApplicationWindow window: null

    function init() {
        // Offscreen windows cannot pass size limits on; anything else fails.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
    }

    function cleanup() {
        soundServer.releaseSoundServer()
        if (window)
            frames.dispose(window)
        window = null
        cloudNotes.reset()
        keyCards.resetKeys()
    }

    function layout() {
        return findChild(window.contentView, "mainLayout")
    }

    function part(name) {
        const found = findChild(layout(), name)
        verify(found, name)
        return found
    }

    // The shown items named `name` below `item`, in order.
    function shown(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name && child.visible)
                found.push(child)
            found = found.concat(shown(child, name))
        }
        return found
    }

    function page() {
        return part("meetingPage")
    }

    function click(item) {
        verify(item)
        frames.rendered(item)
        mouseClick(item)
    }

    // Alerts the program raises on its own here (no speaker model to fetch)
    // can come up over the page at any moment; the user dismisses them and
    // clicks again. Clicks `item` until `happened` holds.
    function clickUntil(item, happened, what) {
        let seen = []
        for (let attempt = 0; attempt < 3 && !happened(); ++attempt) {
            if (AppState.sheets.alertMessage !== "") {
                seen.push(AppState.sheets.alertMessage)
                AppState.sheets.alertMessage = ""
            }
            click(item)
            for (let i = 0; i < 30 && !happened(); ++i)
                wait(100)
        }
        verify(happened(), what + " (alerts dismissed: " + JSON.stringify(seen) + ")")
    }

    function test_aMeetingFromItsLivePageToItsNotes() {
        if (!soundServer.takeSoundServer())
            skip("no test sound server (tools/test starts one)")
        const summary = "## Decisions\n- The budget is agreed"
        cloudNotes.start(summary, "Budget review")
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        frames.rendered(window.contentItem)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => layout() !== null)
        window.width = 1400
        window.height = 900
        tryCompare(part("regularLayout"), "visible", true)
        AppState.recording.captureMode = "mic"
        const windowState = window.contentView.windowState

        // Recording: the library lists the live view, the page carries the live card.
        AppState.recording.toggleRecording()
        tryCompare(AppState.recording, "isRecording", true, 15000, AppState.sheets.alertMessage)
        const id = AppState.library.activeRecordingID
        tryCompare(windowState, "detailRecordingID", id)
        windowState.returnHome()
        tryVerify(() => shown(part("recordingsList"), "liveRecordingView").length === 1, 5000, "the live view in the list")
        compare(shown(part("recordingsList"), "liveRecordingView")[0].recordingID, id)
        windowState.detailRecordingID = id
        tryVerify(() => findChild(layout(), "meetingPage") !== null && shown(page(), "liveControlsContent").length === 1,
                  5000, "the live card on the page")

        // Pause and resume from the card.
        const elapsed = part("liveCardElapsed")
        clickUntil(part("liveCardPauseButton"), () => AppState.recording.isPaused, "paused")
        verify(elapsed.text.endsWith(" paused"), elapsed.text)
        clickUntil(part("liveCardPauseButton"), () => !AppState.recording.isPaused, "resumed")
        verify(!elapsed.text.endsWith(" paused"), elapsed.text)

        // End Meeting: the transcription line, then the transcript card and the notes.
        // The file holds a second of the microphone first (the time shown is what it holds).
        tryVerify(() => AppState.recording.recordingElapsedSeconds >= 1, 15000, "a second recorded")
        cloudNotes.holdTranscription()
        clickUntil(part("liveCardStopButton"), () => !AppState.recording.isRecording, "ended")
        tryVerify(() => shown(page(), "transcriptionStatusRow").length === 1, 15000, "the transcription line")
        compare(shown(page(), "transcriptionStatusRow")[0].text, "Transcribing…")
        compare(shown(page(), "liveControlsContent").length, 0)
        cloudNotes.releaseTranscription()
        tryVerify(() => shown(page(), "transcriptCard").length === 1, 30000, "the transcript card")
        tryVerify(() => shown(page(), "transcriptionStatusRow").length === 0, 30000, "the line goes")
        const notes = part("notesArea")
        tryCompare(notes, "enhancedNotes", summary, 30000, AppState.sheets.alertMessage)
        tryCompare(AppState.processing, "isEnhancing", false, 30000)
        tryCompare(part("meetingTitle"), "text", "Budget review")

        // Both editors write through to the library file a restart reads.
        const typed = findChild(part("notesEditor"), "notesField")
        click(typed)
        for (const key of "Ask Bo")
            keyClick(key)
        const enhanced = findChild(part("summaryEditor"), "notesField")
        click(enhanced)
        enhanced.cursorPosition = enhanced.length
        for (const key of " today")
            keyClick(key)
        tryVerify(() => {
            const stored = cloudNotes.notesInLibraryFile(id)
            return stored.typed === "Ask Bo" && stored.enhanced === summary + " today"
        }, 10000, JSON.stringify(cloudNotes.notesInLibraryFile(id)))
        compare(enhanced.cursorPosition, enhanced.length, "the caret stays at the end")

        // The transcript panel plays the meeting from its turn and stops as it closes.
        click(part("transcriptCard"))
        tryCompare(windowState, "showTranscriptPanel", true)
        const panel = part("transcriptPanelView")
        tryVerify(() => shown(panel, "transcriptPanelRow").length >= 1, 5000, "the panel lists the turns")
        clickUntil(findChild(shown(panel, "transcriptPanelRow")[0], "turnText"), () => AppState.playback.isPlaying, "playing")
        compare(AppState.playback.playbackRecordingID, id)
        tryVerify(() => AppState.playback.currentPlaybackTime > 0, 5000, "the time runs")
        click(part("closeTranscriptButton"))
        tryCompare(windowState, "showTranscriptPanel", false)
        verify(!AppState.playback.isPlaying)
        verify(cloudNotes.requestCount() >= 2, "title and notes came from the stand-in")
    }
}
