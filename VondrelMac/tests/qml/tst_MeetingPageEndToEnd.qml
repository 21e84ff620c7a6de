import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// A meeting's page through the main window, on the test sound server's sine
// microphone, fake engines and a loopback stand-in for the cloud's notes.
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
            window.destroy()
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

    function test_aMeetingFromItsLivePageToItsNotes() {
        if (!soundServer.takeSoundServer())
            skip("no test sound server (tools/test starts one)")
        cloudNotes.start("## Decisions\n- The budget is agreed", "Budget review")
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        waitForRendering(window.contentItem)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => layout() !== null)
        window.width = 1300
        window.height = 860
        tryCompare(part("regularLayout"), "visible", true)
        AppState.recording.captureMode = "mic"

        AppState.recording.toggleRecording()
        tryCompare(AppState.recording, "isRecording", true, 15000, AppState.sheets.alertMessage)
        const id = AppState.library.activeRecordingID
        wait(1500)
        AppState.recording.toggleRecording()
        tryCompare(AppState.recording, "isRecording", false, 15000)
        tryVerify(() => cloudNotes.notesInLibraryFile(id).enhanced === "## Decisions\n- The budget is agreed", 30000,
                  JSON.stringify(cloudNotes.notesInLibraryFile(id)) + " " + AppState.sheets.alertMessage)
        tryCompare(AppState.processing, "isEnhancing", false, 30000)
        compare(AppState.library.recordingTitle(id), "Budget review")
        verify(cloudNotes.requestCount() >= 2)
    }
}
