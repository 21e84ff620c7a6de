import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// A meeting through the main window on the test sound server's sine
// microphone and a recogniser that answers one line: started in a narrow
// window, followed on its page once the window widens, stopped from the
// menu's key (the menu's title following), refused deletion while it runs, and deleted with its file once it
// is processed, also from the library file a restart reads.
TestCase {
    id: testCase
    name: "RecordingEndToEnd"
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
    }

    function layout() {
        return findChild(window.contentView, "mainLayout")
    }

    function part(name) {
        const found = findChild(layout(), name)
        verify(found, name)
        return found
    }

    function test_aRecordingFromTheNarrowWindowToItsDeletion() {
        if (!soundServer.takeSoundServer())
            skip("no test sound server (tools/test starts one)")
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        frames.rendered(window.contentItem)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => layout() !== null)
        AppState.recording.captureMode = "mic"
        const windowState = window.contentView.windowState

        // Narrow: the compact recorder starts the recording and its time counts.
        window.width = 420
        tryCompare(part("compactLayout"), "visible", true)
        mouseClick(part("compactRecordButton"))
        tryCompare(AppState.recording, "isRecording", true, 15000, AppState.sheets.alertMessage)
        const id = AppState.library.activeRecordingID
        verify(id !== "")
        const elapsed = part("compactElapsed")
        tryVerify(() => AppState.recording.recordingElapsedSeconds >= 1
                  && elapsed.text === MainWindowRules.elapsedTimeLabel(AppState.recording.recordingElapsedSeconds),
                  5000, "the time counts: " + elapsed.text)
        compare(windowState.detailRecordingID, id, "its page opened as it started")

        // Asked to delete while it runs: refused at once, nothing asked.
        MenuCommands.trigger("deleteRecording")
        compare(windowState.deleteTargetID, "")
        const title = AppState.library.recordingTitle(id)
        compare(AppState.sheets.alertMessage,
                "\u201c" + title + "\u201d is still being recorded or transcribed. Delete it once it is finished.")
        verify(AppState.library.hasRecording(id))
        AppState.sheets.alertMessage = ""

        // Wide: the recording's page with its live transcript panel.
        window.width = 900
        tryCompare(part("regularLayout"), "visible", true)
        tryCompare(part("meetingColumn"), "opacity", 1)
        compare(part("meetingTitle").text, title)
        tryVerify(() => findChild(layout(), "liveControlsContent") !== null, 5000, "the page shows its live card")
        tryCompare(part("transcriptPanel"), "width", 440)
        // Back: home, with the header's capsule counting.
        mouseClick(part("headerBackButton"))
        compare(windowState.detailRecordingID, "")
        tryCompare(part("homeColumn"), "opacity", 1)
        const capsule = part("recordingStatusCapsule")
        tryCompare(capsule, "visible", true)
        const label = findChild(capsule, "capsuleLabel")
        const shown = label.text
        tryVerify(() => label.text !== shown, 5000, "the capsule counts: " + shown)

        // The Recording menu's item says what its key does now; the key
        // stops it, and the item says so; processing gives it its transcript.
        const recordingMenu = window.menuBar.menuAt(4)
        let toggle = null
        for (let i = 0; i < recordingMenu.count; ++i)
            if (recordingMenu.itemAt(i).objectName === "toggleRecording")
                toggle = recordingMenu.itemAt(i)
        verify(toggle)
        compare(toggle.text, "Stop Recording")
        window.requestActivate()
        keySequence("Ctrl+Shift+R")
        tryCompare(AppState.recording, "isRecording", false, 15000)
        tryCompare(toggle, "text", "Start Recording")
        tryVerify(() => AppState.library.canDeleteRecording(id) && AppState.library.transcriptTurns(id).length > 0, 30000,
                  "processed")
        const file = recordings.audioFile(id)
        verify(layouts.fileExists(file), file)

        // On its page the delete command asks; deleting removes entry and file.
        windowState.detailRecordingID = id
        tryCompare(part("meetingColumn"), "opacity", 1)
        MenuCommands.trigger("deleteRecording")
        const alert = part("deleteRecordingAlert")
        tryCompare(alert, "opened", true)
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        compare(windowState.deleteTargetID, "")
        compare(windowState.detailRecordingID, "", "the page closed")
        verify(!AppState.library.hasRecording(id))
        verify(!layouts.fileExists(file))
        tryVerify(() => layouts.libraryFileRecordingIDs().indexOf(id) < 0, 5000, "gone from the library file too")
    }
}
