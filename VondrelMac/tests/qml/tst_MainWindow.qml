import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    property var window: null

    ShortcutTable {
        id: keyTable
    }

    function init() {
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        frames.rendered(window.contentItem)
    }

    function cleanup() {
        AppState.sheets.alertMessage = ""
        frames.dispose(window)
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
        compare(menuItem(3, "toggleTheme").text, AppState.settings.themeMode === "Night" ? "Switch to Light Mode" : "Switch to Dark Mode")
    }

    // Each item shows the key it is bound to, spelled as the shortcuts card
    // and the palette spell it; an item without one shows none.
    function test_2a_itemsShowTheirKeys_data() {
        return [
            { tag: "New Recording", menu: 1, id: "newRecording", keys: "Ctrl+R" },
            { tag: "Export as PDF…", menu: 1, id: "exportPDF", keys: "Ctrl+Alt+Shift+E" },
            { tag: "Find…", menu: 2, id: "find", keys: "Ctrl+F" },
            { tag: "Zoom Out", menu: 3, id: "zoomOut", keys: "Ctrl+\u2212" },
            { tag: "Command Palette…", menu: 3, id: "commandPalette", keys: "Ctrl+K" },
            { tag: "Start Recording", menu: 4, id: "toggleRecording", keys: "Ctrl+Shift+R" },
            { tag: "Keyboard Shortcuts…", menu: 5, id: "keyboardShortcuts", keys: "?" },
            { tag: "Learned Speakers…", menu: 3, id: "learnedSpeakers", keys: "" },
        ]
    }
    function test_2a_itemsShowTheirKeys(data) {
        const item = menuItem(data.menu, data.id)
        const key = findChild(item, "menuItemKeyText")
        verify(key, "a key text on " + data.tag)
        compare(key.text, data.keys)
        compare(key.text, keyTable.keyTextFor(data.id))
        // The menu is wide enough for its title and key, uncut.
        const menu = window.menuBar.menuAt(data.menu)
        verify(menu.width - menu.leftPadding - menu.rightPadding >= item.implicitWidth,
               menu.width + " for an item of " + item.implicitWidth)
    }

    function test_3_exportItemsFollowTheSelectedRecording() {
        AppState.library.activeRecordingID = ""
        const exportAudio = menuItem(1, "exportAudio")
        verify(!exportAudio.enabled)
        verify(!menuItem(1, "exportPDF").enabled)
        // Export Audio asks where the open meeting's audio goes.
        homes.reset()
        const id = recordings.addRecording("Standup", true)
        AppState.library.activeRecordingID = id
        verify(exportAudio.enabled)
        exportAudio.triggered()
        compare(homes.openRequests(), ["Export Audio\nChoose the folder for the audio of \u201CStandup\u201D."])
        compare(AppState.sheets.alertMessage, "", "cancelled, it says nothing")
        recordings.reset()
        homes.reset()
        // A selection the library does not list has nothing to export.
        AppState.library.activeRecordingID = "0F8FAD5B-D9CB-469F-A165-70867728950E"
        verify(exportAudio.enabled)
        exportAudio.triggered()
        compare(AppState.sheets.alertMessage, "No recording selected.")
        // The alerts belong to the main layout.
        AppState.onboarding.finishOnboarding()
        tryVerify(() => findChild(window.contentView, "headsUpAlert") !== null)
        const alert = findChild(window.contentView, "headsUpAlert")
        tryCompare(alert, "opened", true)
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        tryCompare(AppState.sheets, "alertMessage", "")
        AppState.onboarding.resetOnboarding()
        AppState.library.activeRecordingID = ""
    }

    // File's exports take the meeting whose page is open, however it was
    // opened, and select it as the page's own menu does; an unlisted page
    // id or the home page leaves them to the selection.
    function test_3a_theExportsTakeTheOpenPage() {
        AppState.library.activeRecordingID = ""
        homes.reset()
        const state = window.contentView.windowState
        const exportAudio = menuItem(1, "exportAudio")
        const id = recordings.addRecording("Retro", true)
        state.detailRecordingID = "0F8FAD5B-D9CB-469F-A165-70867728950E"
        verify(!exportAudio.enabled)
        state.detailRecordingID = id
        verify(exportAudio.enabled)
        verify(menuItem(1, "exportMarkdown").enabled)
        verify(menuItem(1, "exportPDF").enabled)
        compare(AppState.library.activeRecordingID, "", "opening a page selects nothing")
        exportAudio.triggered()
        compare(homes.openRequests(), ["Export Audio\nChoose the folder for the audio of \u201CRetro\u201D."])
        compare(AppState.library.activeRecordingID, id)
        state.detailRecordingID = ""
        AppState.library.activeRecordingID = ""
        verify(!exportAudio.enabled)
        recordings.reset()
        homes.reset()
    }

    function test_4_inputSourceCheckMarksFollowTheState() {
        const microphone = menuItem(4, "microphone")
        const system = menuItem(4, "systemAudio")
        AppState.recording.captureMode = "mic"
        verify(microphone.checked && !system.checked)
        system.triggered()
        compare(AppState.recording.captureMode, "systemAudio")
        verify(system.checked && !microphone.checked)
        microphone.triggered()
        microphone.triggered()
        compare(AppState.recording.captureMode, "mic")
        verify(microphone.checked)
    }

    function test_5_keySequencesReachTheCommands() {
        AppState.settings.themeMode = "Day"
        window.requestActivate()
        keySequence("Ctrl+Shift+D")
        tryCompare(AppState.settings, "themeMode", "Night")
        AppState.settings.themeMode = "System"
    }

    function test_5a_itemsWithTheirScreensAreEnabled() {
        for (const [menu, id] of [[0, "settings"], [2, "find"], [3, "commandPalette"], [3, "showChat"], [3, "recipes"],
                                  [3, "learnedSpeakers"], [3, "mcpServer"], [5, "help"], [5, "keyboardShortcuts"]])
            verify(menuItem(menu, id).enabled, id)
        verify(menuItem(4, "deleteRecording").enabled)
        verify(menuItem(3, "zoomIn").enabled)
        verify(menuItem(3, "showTranscript").enabled)
        verify(menuItem(3, "toggleTheme").enabled)
        verify(menuItem(3, "aiModels").enabled)
    }

    function test_5b_zoomStepsWithinItsBoundsAndScalesTheMainLayout() {
        AppState.onboarding.finishOnboarding()
        const view = window.contentView
        const windowState = view.windowState
        // The empty library's heading follows the zoom; the greeting stays at scale 1.
        const heading = findChild(view, "emptyLibraryHeading")
        compare(windowState.zoomLevel, 1.0)
        const designSize = VondrelFonts.designSize(heading.font)
        for (const expected of [0.9, 0.8, 0.7, 0.7]) {
            MenuCommands.trigger("zoomOut")
            fuzzyCompare(windowState.zoomLevel, expected, 1e-9)
        }
        verify(windowState.zoomLevel === 0.7, "the clamp gives the limit itself")
        // The layout eases to the new level.
        tryVerify(() => Math.abs(VondrelFonts.designSize(heading.font) - designSize * 0.7) < 1e-6)
        MenuCommands.trigger("zoomReset")
        compare(windowState.zoomLevel, 1.0)
        for (const expected of [1.1, 1.2, 1.3, 1.4, 1.5, 1.5, 1.5]) {
            MenuCommands.trigger("zoomIn")
            fuzzyCompare(windowState.zoomLevel, expected, 1e-9)
        }
        verify(windowState.zoomLevel === 1.5, "the clamp gives the limit itself")
        tryVerify(() => findChild(view, "mainLayout").VondrelZoom.factor === 1.5)
        MenuCommands.trigger("zoomReset")
        compare(windowState.zoomLevel, 1.0)
        AppState.onboarding.resetOnboarding()
    }

    function test_5c_themeSwitchGoesDarkFromSystemThenAlternatesAndRepaints() {
        AppState.settings.themeMode = "System"
        const light = String(window.color)
        for (const expected of ["Night", "Day", "Night"]) {
            MenuCommands.trigger("toggleTheme")
            compare(AppState.settings.themeMode, expected)
            compare(menuItem(3, "toggleTheme").text, expected === "Night" ? "Switch to Light Mode" : "Switch to Dark Mode")
        }
        verify(window.isDark)
        verify(String(window.color) !== light, "the window repaints in the dark scheme")
        compare(window.palette.windowText, window.theme.text)
        AppState.settings.themeMode = "System"
    }

    // The menu bar is drawn in the window's scheme, also after a switch.
    function test_5d_menuBarFollowsTheScheme_data() {
        return [
            { tag: "night from the start", modes: ["Night"] },
            { tag: "day to night", modes: ["Day", "Night"] },
            { tag: "night to day", modes: ["Night", "Day"] },
        ]
    }
    function test_5d_menuBarFollowsTheScheme(data) {
        try {
            for (const mode of data.modes) {
                AppState.settings.themeMode = mode
                frames.rendered(window.contentItem)
            }
            const bar = window.menuBar
            const picture = grabImage(bar)
            // An empty stretch at the bar's right end, and the first title.
            verify(Qt.colorEqual(picture.pixel(bar.width - 4, bar.height / 2), window.theme.background),
                   String(picture.pixel(bar.width - 4, bar.height / 2)) + " on " + window.theme.background)
            const title = bar.itemAt(0)
            verify(Qt.colorEqual(title.contentItem.color, window.theme.text), String(title.contentItem.color))
        } finally {
            AppState.settings.themeMode = "System"
        }
    }

    // From the keys, the confirmation names the meeting and Enter or Return
    // keep it: the destructive button is not the default.
    function test_5e_deleteFromTheKeysNamesTheMeetingAndEnterKeepsIt_data() {
        return [ { tag: "Enter", key: Qt.Key_Enter }, { tag: "Return", key: Qt.Key_Return } ]
    }
    function test_5e_deleteFromTheKeysNamesTheMeetingAndEnterKeepsIt(data) {
        AppState.onboarding.finishOnboarding()
        tryVerify(() => findChild(window.contentView, "mainLayout") !== null)
        tryCompare(AppState.library, "isLoadingLibrary", false)
        const id = recordings.addRecording("Budget review", true)
        window.contentView.windowState.detailRecordingID = id
        window.requestActivate()
        frames.rendered(window.contentItem)
        keySequence("Ctrl+Shift+Del")
        const alert = findChild(window.contentView, "deleteRecordingAlert")
        tryCompare(alert, "opened", true)
        compare(findChild(alert.contentItem, "alertMessage").text,
            "This will permanently delete \u201CBudget review\u201D: the recording, transcript, notes, and audio file. This action cannot be undone.")
        tryVerify(() => findChild(alert.contentItem, "alertCancelButton").activeFocus, 2000, "Cancel takes the keys")
        keyClick(data.key)
        tryCompare(alert, "visible", false)
        verify(recordings.isListed(id) && recordings.hasFile(id), "the meeting stays")
        compare(window.contentView.windowState.detailRecordingID, id)
        recordings.reset()
        AppState.onboarding.resetOnboarding()
    }

    function test_5f_recordingTitlesFollowTheState() {
        const item = menuItem(4, "toggleRecording")
        compare(item.text, "Start Recording")
        recorders.showRecording(false, 5, [])
        compare(item.text, "Stop Recording")
        recorders.showIdle()
        compare(item.text, "Start Recording")
    }

    function test_6_aboutPanel() {
        MenuCommands.trigger("about")
        tryCompare(window.aboutDialog, "opened", true)
        compare(window.aboutDialog.applicationVersion, "0.1.0")
        compare(window.aboutDialog.credits,
                "Meeting notes, perfected.\nLocal-first transcription with AI-powered summaries.")
        window.aboutDialog.close()
    }

    function test_7_finishingOnboardingMakesTheWindowResizable() {
        AppState.onboarding.finishOnboarding()
        tryCompare(window, "minimumWidth", 280)
        compare(window.minimumHeight, 300)
        verify(window.maximumWidth > 100000)
        compare(window.width, 720, "the size stays as it was")
        AppState.onboarding.resetOnboarding()
        tryCompare(window, "maximumWidth", 720)
    }

    function test_8_networkActivityPageOpensFromTheMenuAndGoesBack() {
        AppState.onboarding.finishOnboarding()
        const page = findChild(window.contentItem, "networkActivityPage")
        verify(page)
        verify(!page.shown)
        MenuCommands.trigger("networkActivity")
        tryVerify(() => page.view !== null)
        const view = page.view
        compare(view.store, AppState.networkLog)
        compare(view.isOfflineMode, AppState.settings.isOfflineMode)
        const offline = AppState.settings.isOfflineMode
        view.toggleOfflineModeHandler()
        compare(AppState.settings.isOfflineMode, !offline)
        compare(view.isOfflineMode, !offline, "the page follows the state's flag")
        AppState.settings.toggleOfflineMode()
        mouseClick(findChild(page, "pageBackButton"))
        compare(AppState.sheets.showNetworkActivity, false)
        verify(!page.shown)
        AppState.onboarding.resetOnboarding()
    }

    // Answers the export's save panel with a file of the test's folder.
    QtObject {
        id: exportChooser
        property url answer
        property string proposedName
        function choose(name, done) {
            proposedName = name
            done(answer)
        }
    }

    function test_9_requestsLoggedThroughTheClientAreListedAndExported() {
        const log = AppState.networkLog
        const before = log.todayRequestCount
        const body = "x".repeat(1000)
        compare(networkLogs.postToRemoteHost("api.openai.com", "/v1/chat/completions", body), 200)
        compare(networkLogs.postToRemoteHost("api.anthropic.com", "/v1/messages", "{}"), 200)
        // Records reach the store through the GUI thread's queue.
        tryCompare(log, "todayRequestCount", before + 2)

        AppState.onboarding.finishOnboarding()
        const item = menuItem(3, "networkActivity")
        compare(item.text, "Network Activity")
        item.triggered()
        const page = findChild(window.contentItem, "networkActivityPage")
        tryVerify(() => page.view !== null)
        const view = page.view
        const list = findChild(view, "entryList")
        tryVerify(function() { return list.visible && list.count >= 2 })
        const listed = []
        for (let i = 0; i < 2; ++i)
            listed.push(list.model.items[i].host + " " + list.model.items[i].path)
        compare(listed, ["api.anthropic.com /v1/messages", "api.openai.com /v1/chat/completions"])

        view.fileChooser = exportChooser
        exportChooser.answer = networkLogs.fileUrl("menu-export.json")
        mouseClick(findChild(view, "exportButton"))
        compare(exportChooser.proposedName, "vondrel-network-log.json")
        const file = JSON.parse(networkLogs.read(exportChooser.answer))
        compare(file.entryCount, file.entries.length)
        const openai = file.entries.find(function(entry) { return entry.host === "api.openai.com" })
        verify(openai, "the exported log holds the request")
        compare(openai.path, "/v1/chat/completions")
        compare(openai.method, "POST")
        compare(openai.category, "ai-inference")
        compare(openai.bytesSent, 1000)
        compare(openai.responseStatus, 200)
        compare(openai.bodyHash, "44f8354494a5ba03ba1792a8d3e9c534c47a9181980fde7a3f44b06ef2ae7c7f") // SHA-256 of the 1000 bytes
        compare(file.entries[0].host, "api.anthropic.com", "newest first")

        mouseClick(findChild(page, "pageBackButton"))
        compare(AppState.sheets.showNetworkActivity, false)
        AppState.onboarding.resetOnboarding()
    }
}
