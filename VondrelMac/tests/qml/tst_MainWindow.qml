import QtQuick
import QtQuick.Controls
import QtTest

TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    property var window: null

    function init() {
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        waitForRendering(window.contentItem)
    }

    function cleanup() {
        appState.alertMessage = ""
        window.destroy()
        window = null
    }

    function menuItem(menuIndex, commandId) {
        const menu = window.menuBar.menuAt(menuIndex)
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item.objectName === commandId)
                return item
        }
        fail("no menu item " + commandId)
    }

    function test_1_firstRunWindowIsFixedAtTheOnboardingSize() {
        compare(window.title, "Vondrel")
        verify(window.isOnboarding)
        tryCompare(window, "minimumWidth", 720)
        compare(window.maximumWidth, 720)
        compare(window.minimumHeight, 640)
        compare(window.maximumHeight, 640)
        compare(window.width, 720)
        compare(window.height, 640)
    }

    function test_2_menusInOrderWithTheirItems() {
        const titles = []
        for (let i = 0; i < window.menuBar.count; ++i)
            titles.push(window.menuBar.menuAt(i).title)
        compare(titles, ["Vondrel", "File", "Edit", "View", "Recording", "Help"])
        compare(menuItem(0, "about").text, "About Vondrel")
        compare(menuItem(4, "toggleRecording").text, "Start Recording")
        compare(menuItem(3, "toggleTheme").text, appState.themeMode === "Night" ? "Switch to Light Mode" : "Switch to Dark Mode")
    }

    function test_3_exportItemsFollowTheSelectedRecording() {
        appState.activeRecordingID = ""
        const exportAudio = menuItem(1, "exportAudio")
        verify(!exportAudio.enabled)
        verify(!menuItem(1, "exportPDF").enabled)
        appState.activeRecordingID = "0F8FAD5B-D9CB-469F-A165-70867728950E"
        verify(exportAudio.enabled)
        exportAudio.triggered()
        compare(appState.alertMessage, "Audio export drops a .wav or .flac into a folder you pick.")
        tryCompare(window.alertDialog, "visible", true)
        window.alertDialog.close()
        tryCompare(appState, "alertMessage", "")
        appState.activeRecordingID = ""
    }

    function test_4_inputSourceCheckMarksFollowTheState() {
        const microphone = menuItem(4, "microphone")
        const system = menuItem(4, "systemAudio")
        appState.captureMode = "mic"
        verify(microphone.checked && !system.checked)
        system.triggered()
        compare(appState.captureMode, "systemAudio")
        verify(system.checked && !microphone.checked)
        microphone.triggered()
        microphone.triggered()
        compare(appState.captureMode, "mic")
        verify(microphone.checked)
    }

    function test_5_keySequencesReachTheCommands() {
        appState.showSettings = false
        window.requestActivate()
        keySequence("Ctrl+,")
        tryCompare(appState, "showSettings", true)
        appState.showSettings = false
    }

    function test_6_aboutPanel() {
        menuCommands.trigger("about")
        tryCompare(window.aboutDialog, "opened", true)
        compare(window.aboutDialog.applicationVersion, "0.1.0")
        compare(window.aboutDialog.credits,
                "Meeting notes, perfected.\nLocal-first transcription with AI-powered summaries.")
        window.aboutDialog.close()
    }

    function test_7_finishingOnboardingMakesTheWindowResizable() {
        appState.finishOnboarding()
        tryCompare(window, "minimumWidth", 280)
        compare(window.minimumHeight, 300)
        verify(window.maximumWidth > 100000)
        compare(window.width, 720, "the size stays as it was")
        appState.resetOnboarding()
        tryCompare(window, "maximumWidth", 720)
    }

    function test_8_networkActivityPageOpensFromTheMenuAndGoesBack() {
        const page = findChild(window.contentItem, "networkActivityPage")
        verify(page)
        verify(!page.active)
        menuCommands.trigger("networkActivity")
        tryCompare(page, "status", Loader.Ready)
        const view = page.item.children[1]
        compare(view.store, appState.networkActivityLog)
        compare(view.isOfflineMode, appState.isOfflineMode)
        const offline = appState.isOfflineMode
        view.toggleOfflineModeHandler()
        compare(appState.isOfflineMode, !offline)
        compare(view.isOfflineMode, !offline, "the page follows the state's flag")
        appState.toggleOfflineMode()
        mouseClick(findChild(page.item, "networkActivityBack"))
        compare(appState.showNetworkActivity, false)
        verify(!page.active)
    }
}
