import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The main window's root and layout on the program's state: the gate, the
// menus' commands, the start of a recording, the page switch, the routing
// of the detail column, the overlays' order and the drop target.
TestCase {
    id: testCase
    name: "MainLayout"
    when: windowShown

    property ApplicationWindow window: null
    readonly property Item view: window ? window.contentView : null
    readonly property MainWindowState windowState: view ? view.windowState : null
    // How long a wait may take: the window's parts animate, and on a loaded
    // machine their last frames have come later than the default five seconds.
    readonly property int settled: 20000

    function makeWindow() {
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        frames.rendered(window.contentItem)
    }

    function init() {
        // Offscreen windows cannot pass size limits on; anything else fails.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        makeWindow()
        AppState.onboarding.finishOnboarding()
        tryVerify(() => layout() !== null, settled)
        setWidth(900)
    }

    function cleanup() {
        AppState.sheets.alertMessage = ""
        AppState.sheets.showModelHub = false
        AppState.sheets.showNetworkActivity = false
        AppState.settings.themeMode = "System"
        if (window)
            frames.dispose(window)
        window = null
    }

    function layout() {
        return findChild(view, "mainLayout")
    }

    function part(name) {
        const found = findChild(layout(), name)
        verify(found, name)
        return found
    }

    function setWidth(width) {
        window.width = width
        tryCompare(layout(), "width", width, settled)
    }

    // `upper` is drawn over `lower`: a later child of their common parent.
    function isStackedAbove(upper, lower) {
        const children = upper.parent.children
        verify(lower.parent === upper.parent)
        return Array.prototype.indexOf.call(children, upper) > Array.prototype.indexOf.call(children, lower)
    }

    function test_onboardingStaysAtZoomOneWhileTheMainLayoutZooms() {
        MenuCommands.trigger("zoomIn")
        tryCompare(layout().VondrelZoom, "factor", windowState.zoomLevel, settled)
        AppState.onboarding.resetOnboarding()
        tryVerify(() => findChild(view, "onboardingSlot").item !== null, settled)
        compare(findChild(view, "onboardingSlot").item.VondrelZoom.factor, 1.0)
        MenuCommands.trigger("zoomReset")
        AppState.onboarding.finishOnboarding()
    }

    // The commands whose screens have not come yet are disabled in the menus,
    // so their notifications are posted as the menus would post them.
    function test_menuCommand_data() {
        return [
            { tag: "search", notification: "vondrelToggleSearch", flag: "showSearch" },
            { tag: "transcript", notification: "vondrelToggleTranscript", flag: "showTranscriptPanel" },
            { tag: "chat", notification: "vondrelToggleChat", flag: "inlineChatExpanded" },
            { tag: "shortcuts", notification: "vondrelToggleShortcuts", flag: "showShortcutsOverlay" },
            { tag: "command palette", notification: "vondrelToggleCommandPalette", flag: "showCommandPalette" },
        ]
    }

    function test_menuCommand(data) {
        compare(windowState[data.flag], false)
        NotificationCenter.post(data.notification)
        compare(windowState[data.flag], true)
        NotificationCenter.post(data.notification)
        compare(windowState[data.flag], false)
    }

    function test_zoomCommandsThroughTheMenus() {
        for (const [command, expected] of [["zoomIn", 1.1], ["zoomIn", 1.2], ["zoomOut", 1.1], ["zoomReset", 1.0]]) {
            MenuCommands.trigger(command)
            fuzzyCompare(windowState.zoomLevel, expected, 1e-9)
            // The layout eases there rather than jumping.
            verify(layout().VondrelZoom.factor !== windowState.zoomLevel)
            tryCompare(layout().VondrelZoom, "factor", windowState.zoomLevel, settled)
        }
    }

    function test_paletteQueryIsEmptiedOnlyOnOpening() {
        windowState.commandPaletteQuery = "budget"
        NotificationCenter.post("vondrelToggleCommandPalette")
        compare(windowState.commandPaletteQuery, "")
        windowState.commandPaletteQuery = "roadmap"
        NotificationCenter.post("vondrelToggleCommandPalette")
        verify(!windowState.showCommandPalette)
        compare(windowState.commandPaletteQuery, "roadmap", "closing keeps what was typed")
        NotificationCenter.post("vondrelToggleCommandPalette")
        compare(windowState.commandPaletteQuery, "")
    }

    function test_themeCommandAlternatesAndIsStored() {
        AppState.settings.themeMode = "System"
        for (const expected of ["Night", "Day", "Night"]) {
            MenuCommands.trigger("toggleTheme")
            compare(AppState.settings.themeMode, expected)
            compare(layouts.storedSetting("vondrel.themeMode"), expected)
        }
    }

    function test_deleteCommandAsksAboutTheShownRecordingOnly() {
        const id = recordings.addRecording("Budget review", true)
        verify(MenuCommands.isEnabled("deleteRecording"))
        MenuCommands.trigger("deleteRecording")
        compare(windowState.deleteTargetID, "", "no page: nothing to ask about")
        compare(AppState.sheets.alertMessage, "")
        windowState.detailRecordingID = id
        MenuCommands.trigger("deleteRecording")
        compare(windowState.deleteTargetID, id)
        const alert = part("deleteRecordingAlert")
        tryCompare(alert, "opened", true, settled)
        verify(AppState.library.hasRecording(id), "asking deletes nothing")
        verify(layouts.fileExists(recordings.audioFile(id)))
        mouseClick(findChild(alert.contentItem, "alertCancelButton"))
        compare(windowState.deleteTargetID, "")
        verify(AppState.library.hasRecording(id))
        windowState.returnHome()
    }

    function test_recordingStartOpensItsPage_data() {
        return [
            { tag: "from home", active: true, before: "" },
            { tag: "from another page", active: true, before: "other" },
            { tag: "no active recording", active: false, before: "other" },
        ]
    }

    function test_recordingStartOpensItsPage(data) {
        const started = recordings.addRecording("Started now", true)
        const other = recordings.addRecording("Earlier meeting", true)
        windowState.detailRecordingID = data.before === "other" ? other : ""
        AppState.library.activeRecordingID = data.active ? started : ""
        layouts.announceRecording(true)
        compare(windowState.detailRecordingID, data.active ? started : other)
        compare(windowState.showTranscriptPanel, data.active)
        if (data.active) {
            tryCompare(part("meetingTitle"), "text", "Started now", settled)
            // Within a point: a loaded machine has seen the row settle at 439.4.
            tryVerify(() => Math.abs(part("transcriptPanel").width - 440) < 1, settled, "the panel opens to its width")
        }
        // A stop leaves the page as it is.
        windowState.showTranscriptPanel = false
        layouts.announceRecording(false)
        compare(windowState.detailRecordingID, data.active ? started : other)
        compare(windowState.showTranscriptPanel, false)
        windowState.returnHome()
        AppState.library.activeRecordingID = ""
    }

    // On another meeting's page the header shows the recording, and one
    // click there brings back the recording's page with its live card.
    function test_anotherPageLeadsBackToTheRecording() {
        const started = recordings.addRecording("Started now", true)
        const other = recordings.addRecording("Earlier meeting", true)
        AppState.library.activeRecordingID = started
        layouts.announceRecording(true)
        windowState.detailRecordingID = other
        tryCompare(part("meetingTitle"), "text", "Earlier meeting", settled)
        const capsule = part("recordingStatusCapsule")
        verify(capsule.visible, "the recording shows")
        mouseClick(capsule)
        compare(windowState.detailRecordingID, started)
        tryCompare(part("meetingTitle"), "text", "Started now", settled)
        tryVerify(() => findChild(layout(), "liveCard") !== null, settled, "its live card")
        layouts.announceRecording(false)
        windowState.returnHome()
        AppState.library.activeRecordingID = ""
    }

    function test_compactBelow500Points_data() {
        return [
            { tag: "499", width: 499, compact: true },
            { tag: "500", width: 500, compact: false },
        ]
    }

    function test_compactBelow500Points(data) {
        setWidth(data.width)
        compare(layout().isCompact, data.compact)
        compare(part("compactLayout").visible, data.compact)
        compare(part("regularLayout").visible, !data.compact)
    }

    function test_hubPageOverNetworkPageAndBackRevealsNetwork() {
        const hub = part("modelHubPage")
        const network = part("networkActivityPage")
        AppState.sheets.showNetworkActivity = true
        AppState.sheets.showModelHub = true
        tryCompare(hub, "opacity", 1, settled)
        verify(!network.shown)
        tryCompare(part("regularLayout"), "visible", false, settled)
        mouseClick(findChild(hub, "pageBackButton"))
        compare(AppState.sheets.showModelHub, false)
        verify(network.shown)
        tryCompare(hub, "visible", false, settled)
        tryCompare(network, "opacity", 1, settled)
        compare(network.view.objectName, "networkActivityView")
        mouseClick(findChild(network, "pageBackButton"))
        compare(AppState.sheets.showNetworkActivity, false)
        tryCompare(part("regularLayout"), "visible", true, settled)
    }

    // Network Activity asked for from the Model Hub comes over it.
    function test_networkPageOverHubPageAndBackRevealsTheHub() {
        const hub = part("modelHubPage")
        const network = part("networkActivityPage")
        AppState.sheets.showModelHub = true
        tryCompare(hub, "opacity", 1, settled)
        AppState.sheets.showNetworkActivity = true
        verify(network.shown)
        verify(!hub.shown)
        tryCompare(network, "opacity", 1, settled)
        mouseClick(findChild(network, "pageBackButton"))
        compare(AppState.sheets.showNetworkActivity, false)
        verify(hub.shown)
        tryCompare(hub, "opacity", 1, settled)
        mouseClick(findChild(hub, "pageBackButton"))
        tryCompare(part("regularLayout"), "visible", true, settled)
    }

    function test_pagesHeaderRowIsInsetLikeTheWindowHeader() {
        AppState.sheets.showNetworkActivity = true
        const header = findChild(part("networkActivityPage"), "pageHeader")
        const slot = part("headerBar")
        // Each is inset within its own column: the page spans the window,
        // the detail column stands beside the sidebar.
        for (const [row, column] of [[header, layout()], [slot, part("detailColumn")]]) {
            compare([row.x, row.y, row.height], [20, 14, 28])
            compare(row.width, column.width - 40)
        }
    }

    function test_searchHiddenWhileCompactAndBackWhenWide() {
        windowState.showSearch = true
        const search = part("searchOverlayLayer")
        verify(search.shown)
        setWidth(499)
        verify(!search.shown)
        verify(windowState.showSearch, "the flag is kept")
        setWidth(500)
        verify(search.shown)
        windowState.showSearch = false
    }

    function test_paletteAndAlertsOverTheHub() {
        AppState.sheets.showModelHub = true
        windowState.showCommandPalette = true
        const palette = part("commandPaletteOverlay")
        tryCompare(palette, "opacity", 1, settled)
        verify(isStackedAbove(palette, part("modelHubPage")))
        AppState.sheets.alertMessage = "The model is ready."
        const alert = part("headsUpAlert")
        tryCompare(alert, "opened", true, settled)
        verify(isStackedAbove(part("mainWindowModals"), part("modelHubPage")))
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        tryCompare(AppState.sheets, "alertMessage", "", settled)
        windowState.showCommandPalette = false
    }

    function test_emptyAndRealKeysFromTheHub() {
        AppState.sheets.showModelHub = true
        const hub = part("modelHubPage")
        AppState.ai.apiKeyInput = "half typed"
        AppState.ai.showAPIKeyBanner = false
        const hadKey = AppState.ai.hasAPIKey
        hub.saveAPIKey("")
        verify(AppState.ai.showAPIKeyBanner, "the key card opens")
        compare(AppState.ai.apiKeyInput, "")
        compare(AppState.ai.hasAPIKey, hadKey, "nothing is stored")
        verify(!AppState.sheets.showModelHub, "the hub goes so that the card is seen")

        AppState.sheets.showModelHub = true
        hub.saveAPIKey("sk-ant-test-key")
        verify(AppState.ai.hasAPIKey)
        verify(AppState.sheets.showModelHub, "a stored key keeps the hub open")
    }

    function test_sidebarHostComesAndGoesWithTheMeetingPageAndOpensSettings() {
        const host = part("sidebarHost")
        const id = recordings.addRecording("Planning", true)
        verify(host.shown)
        windowState.detailRecordingID = id
        verify(!host.shown)
        tryCompare(host, "visible", false, settled)
        windowState.returnHome()
        tryCompare(host, "opacity", 1, settled)
        host.openSettings()
        verify(AppState.sheets.showSettings)
        AppState.sheets.showSettings = false
    }

    function test_detailRouting_data() {
        return [
            { tag: "home", page: "none", transcript: false, mode: "bottom", expanded: false,
              meeting: false, panel: false, chat: false },
            { tag: "meeting", page: "listed", transcript: false, mode: "bottom", expanded: true,
              meeting: true, panel: false, chat: false },
            { tag: "meeting with transcript", page: "listed", transcript: true, mode: "full", expanded: false,
              meeting: true, panel: true, chat: false },
            { tag: "chat column", page: "listed", transcript: false, mode: "sidebar", expanded: true,
              meeting: true, panel: false, chat: true },
            { tag: "sidebar mode collapsed", page: "listed", transcript: false, mode: "sidebar", expanded: false,
              meeting: true, panel: false, chat: false },
            { tag: "unlisted id routes home, panel stays", page: "unlisted", transcript: true, mode: "sidebar",
              expanded: true, meeting: false, panel: true, chat: false },
        ]
    }

    function test_detailRouting(data) {
        const id = recordings.addRecording("Design review", true)
        recordings.addTranscriptTurn(id, "We start with the budget.")
        windowState.detailRecordingID = data.page === "listed" ? id
            : data.page === "unlisted" ? "6F9619FF-8B86-D011-B42D-00C04FC964FF" : ""
        windowState.showTranscriptPanel = data.transcript
        windowState.chatMode = data.mode
        windowState.inlineChatExpanded = data.expanded
        tryCompare(part("meetingColumn"), "opacity", data.meeting ? 1 : 0, settled)
        tryCompare(part("homeColumn"), "opacity", data.meeting ? 0 : 1, settled)
        tryCompare(part("transcriptPanel"), "width", data.panel ? 440 : 0, settled)
        tryCompare(part("chatColumn"), "width", data.chat ? 360 : 0, settled)
        compare(part("sidebarHost").shown, data.page === "none")
        if (data.meeting) {
            compare(part("meetingTitle").text, "Design review")
            compare(part("transcriptCard").turnCount, 1)
        }
        windowState.returnHome()
        windowState.chatMode = "bottom"
    }

    Component {
        id: dragComponent
        Rectangle {
            width: 20
            height: 20
            Drag.hotSpot.x: 10
            Drag.hotSpot.y: 10
        }
    }

    // The home page scrolls inside the area below the header's chips, the
    // audio source's two-line chip included, so nothing is drawn under one.
    // Opening a page slides the sidebar away, so the detail row widens while
    // its columns come in. On a busy machine two animation steps fall within
    // one frame; the columns must still end at their full widths, flush with
    // the row's trailing edge.
    function test_sideColumnsEndAtTheirWidthsWhenStepsShareAFrame() {
        const id = recordings.addRecording("Design review", true)
        recordings.addTranscriptTurn(id, "We start with the budget.")
        const row = part("detailContent")
        const panel = part("transcriptPanel")
        const chat = part("chatColumn")
        layouts.holdAnimations()
        windowState.chatMode = "sidebar"
        windowState.inlineChatExpanded = true
        windowState.showTranscriptPanel = true
        windowState.detailRecordingID = id
        // The animations start at the next turn of the event loop.
        verify(frames.rendered(window.contentItem))
        layouts.stepAnimations(100)
        layouts.stepAnimations(100)
        layouts.stepAnimations(150)
        layouts.releaseAnimations()
        verify(frames.rendered(window.contentItem))
        verify(frames.rendered(window.contentItem))
        compare(row.width, layout().width)
        compare(panel.width, 440)
        compare(chat.width, 360)
        compare(chat.x + chat.width, row.width)
        compare(panel.x + panel.width, chat.x)
        windowState.returnHome()
        windowState.chatMode = "bottom"
    }

    function test_homeScrollsBelowTheHeaderChips_data() {
        return [{ tag: "light", mode: "Day" }, { tag: "dark", mode: "Night" }]
    }
    function test_homeScrollsBelowTheHeaderChips(data) {
        AppState.settings.themeMode = data.mode
        window.height = 520
        const home = part("homeScreen")
        tryVerify(() => home.contentHeight > home.height, settled, "the home page scrolls")
        home.contentY = home.contentHeight - home.height
        const clipped = part("homeColumn").parent
        verify(clipped.clip)
        const top = clipped.mapToItem(null, 0, 0).y
        for (const name of ["headerAudioSourcePicker", "headerSearchButton", "headerMenuButton", "recordingStatusCapsule"]) {
            const chip = findChild(part("headerBar"), name)
            if (!chip || !chip.visible)
                continue
            const bottom = chip.mapToItem(null, 0, chip.height).y
            verify(bottom <= top, name + " ends at " + bottom + ", the page starts at " + top)
        }
        frames.rendered(window.contentItem)
        verify(gallery.save(layout(), "main-layout-home-scrolled-" + data.tag))
    }

    function test_dragOfLocalFilesShowsTheDropOverlay_data() {
        return [{ tag: "light", mode: "Day" }, { tag: "dark", mode: "Night" }]
    }
    function test_dragOfLocalFilesShowsTheDropOverlay(data) {
        AppState.settings.themeMode = data.mode
        frames.rendered(window.contentItem)
        // A drag that carries files sets the flag (an item's own drag here
        // carries none, so the flag stands in for it).
        windowState.isDragOver = true
        const slot = part("dropOverlaySlot")
        tryVerify(() => slot.item !== null, settled, "the overlay shows")
        compare(slot.item.objectName, "dropOverlay")
        compare(slot.item.theme.isDark, data.mode === "Night")
        windowState.isDragOver = false
        tryCompare(slot, "item", null, settled)
    }

    function test_dragWithoutFilesIsRefused_data() {
        return [{ tag: "light", mode: "Day" }, { tag: "dark", mode: "Night" }]
    }
    function test_dragWithoutFilesIsRefused(data) {
        AppState.settings.themeMode = data.mode
        frames.rendered(window.contentItem)
        const dropArea = part("importDropArea")
        const dragged = createTemporaryObject(dragComponent, window.contentItem, { x: 300, y: 300 })
        dragged.Drag.active = true
        verify(!dropArea.containsDrag, "the drop target takes no drag without files")
        verify(!windowState.isDragOver)
        compare(part("dropOverlaySlot").item, null)
        compare(dragged.Drag.drop(), Qt.IgnoreAction)
        verify(!windowState.isDragOver)
    }

    // Behind a sheet (the settings, whose folder panel is a window above
    // them) or an alert, files dragged over the window are refused.
    function test_noDropIsTakenBehindASheetOrAnAlert_data() {
        return [
            { tag: "the settings sheet", open: () => { AppState.sheets.showSettings = true },
              close: () => { AppState.sheets.showSettings = false } },
            { tag: "an alert", open: () => { AppState.sheets.alertMessage = "Settings could not be read." },
              close: () => { AppState.sheets.alertMessage = "" } },
        ]
    }
    function test_noDropIsTakenBehindASheetOrAnAlert(data) {
        const dropArea = part("importDropArea")
        const modals = part("mainWindowModals")
        data.open()
        tryVerify(() => modals.showsModal)
        verify(!dropArea.enabled, "the drop target is off")
        const dragged = createTemporaryObject(dragComponent, window.contentItem,
            { x: 300, y: 300, "Drag.mimeData": { "text/uri-list": "file:///tmp/standup.wav" } })
        dragged.Drag.active = true
        verify(!dropArea.containsDrag, "the drop target takes no drag")
        verify(!windowState.isDragOver)
        compare(dragged.Drag.drop(), Qt.IgnoreAction)
        data.close()
        tryVerify(() => !modals.showsModal)
        verify(dropArea.enabled, "once the window is free again, files are taken")
    }

    function test_onlyLocalFileUrlsAreTaken_data() {
        return [
            { tag: "one file", urls: ["file:///tmp/standup.wav"], taken: true },
            { tag: "two files", urls: ["file:///tmp/a.wav", "file:///home/me/b%20c.m4a"], taken: true },
            { tag: "none", urls: [], taken: false },
            { tag: "a web link", urls: ["https://example.com/talk.mp3"], taken: false },
            { tag: "a file and a link", urls: ["file:///tmp/a.wav", "http://example.com/b.wav"], taken: false },
            { tag: "a file on another host", urls: ["file://fileserver/share/a.wav"], taken: false },
            { tag: "text as a url", urls: ["standup.wav"], taken: false },
        ]
    }
    function test_onlyLocalFileUrlsAreTaken(data) {
        const urls = data.urls.map(text => Qt.url(text))
        compare(part("importDropArea").holdsOnlyLocalFiles(urls), data.taken)
    }

    function test_galleryRegularLayoutAndPageHeader_data() {
        return [{ tag: "light", theme: "Day" }, { tag: "dark", theme: "Night" }]
    }

    function test_galleryRegularLayoutAndPageHeader(data) {
        AppState.settings.themeMode = data.theme
        window.height = 640
        recordings.addRecording("Weekly sync", true)
        frames.rendered(window.contentItem)
        verify(gallery.save(layout(), "main-layout-home-" + data.tag))
        AppState.sheets.showNetworkActivity = true
        tryCompare(part("networkActivityPage"), "opacity", 1, settled)
        frames.rendered(window.contentItem)
        verify(gallery.save(part("networkActivityPage"), "page-header-" + data.tag))
        AppState.sheets.showNetworkActivity = false
        tryCompare(part("networkActivityPage"), "visible", false, settled)
        setWidth(420)
        tryCompare(part("compactLayout"), "visible", true, settled)
        frames.rendered(window.contentItem)
        verify(gallery.save(layout(), "compact-recorder-in-window-" + data.tag))
    }
}
