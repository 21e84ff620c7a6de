import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The header bar and its two menus on the program's state: what shows in
// which state, the capsule's text, what the zoom grows, and what each menu
// item changes. The file manager and the save chooser are the fakes of
// `headers`; the chooser answers as if cancelled.
TestCase {
    id: testCase
    name: "HeaderBar"
    when: windowShown
    visible: true
    width: 900
    height: 420

    readonly property string missingID: "0F8FAD5B-D9CB-469F-A165-70867728950E"

    Component {
        id: hostComponent
        // The header row as the main window pads it.
        Rectangle {
            id: host
            readonly property VondrelTheme theme: VondrelTheme {}
            readonly property MainWindowState windowState: MainWindowState {}
            readonly property HeaderBar header: header
            width: 860
            height: 56
            color: theme.background

            HeaderBar {
                id: header
                x: 20
                y: 14
                width: parent.width - 40
                height: 28
                theme: host.theme
                windowState: host.windowState
            }
        }
    }

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        recorders.showIdle()
        recordings.reset()
        headers.reset()
        for (const flag of ["showModelHub", "showNetworkActivity", "showMCPConfig", "showSettings", "showRecipeSheet"])
            AppState.sheets[flag] = false
        AppState.sheets.alertMessage = ""
    }

    function makeHost(properties) {
        const host = createTemporaryObject(hostComponent, testCase, properties || {})
        verify(host !== null)
        frames.rendered(host)
        return host
    }

    function part(host, name) {
        const found = findChild(host, name)
        verify(found !== null, name)
        return found
    }

    function openMenu(host, buttonName) {
        // The row is laid out before the click, so the menu opens where it stays.
        frames.rendered(host)
        const button = part(host, buttonName)
        verify(button.visible, buttonName)
        mouseClick(button)
        tryCompare(button.menu, "opened", true)
        frames.rendered(button.menu.contentItem)
        return button.menu
    }

    // The texts of the menu's shown items, "—" for a separator.
    function entries(menu) {
        const texts = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item.text === undefined)
                texts.push("—")
            else if (item.visible)
                texts.push(item.text)
        }
        return texts
    }

    function test_leadingAndTrailingFollowThePageAndTheRecording_data() {
        return [
            { tag: "home, idle", page: false, recording: false, back: false, capsule: false, home: true },
            { tag: "home, recording", page: false, recording: true, back: false, capsule: true, home: true },
            { tag: "page open", page: true, recording: false, back: true, capsule: false, home: false },
            { tag: "the recording's own page open", page: "live", recording: true, back: true, capsule: false, home: false },
            { tag: "another page open while recording", page: true, recording: true, back: true, capsule: true, home: false },
        ]
    }
    function test_leadingAndTrailingFollowThePageAndTheRecording(data) {
        const id = recordings.addRecording("Standup", true)
        const live = recordings.addRecording("Recording 3:04 PM", true)
        if (data.recording) {
            recordings.setBeingRecorded(live)
            recorders.showRecording(false, 65, [])
        }
        const host = makeHost()
        host.windowState.detailRecordingID = data.page === "live" ? live : data.page ? id : ""
        compare(part(host, "headerBackButton").visible, data.back)
        compare(part(host, "recordingStatusCapsule").visible, data.capsule)
        for (const name of ["headerAudioSourcePicker", "headerSearchButton", "headerMenuButton"])
            compare(part(host, name).visible, data.home, name)
        compare(part(host, "recordingActionsButton").visible, !data.home)
        compare(part(host, "headerAudioSourcePicker").isCompact, false)
        verify(part(host, "headerAudioSourcePicker").appliesChoices)
        compare(part(host, "headerMenuButton").Accessible.name, "More")
        compare(part(host, "recordingActionsButton").Accessible.name, "Recording actions")
        compare(part(host, "headerBackButton").Accessible.name, "Back")
    }

    function test_breadcrumbOnlyWithTheTitleHiddenAndTheRecordingListed_data() {
        return [
            { tag: "hidden and listed", hidden: true, listed: true, shown: true },
            { tag: "hidden, not listed", hidden: true, listed: false, shown: false },
            { tag: "title in view", hidden: false, listed: true, shown: false },
        ]
    }
    function test_breadcrumbOnlyWithTheTitleHiddenAndTheRecordingListed(data) {
        const id = recordings.addRecording("Q3 <b>review</b>", false)
        const host = makeHost()
        host.windowState.detailRecordingID = data.listed ? id : testCase.missingID
        host.windowState.detailTitleHidden = data.hidden
        compare(host.header.showsBreadcrumb, data.shown)
        tryCompare(part(host, "headerBreadcrumb"), "visible", data.shown)
        verify(part(host, "headerBackButton").visible)
        if (data.shown)
            compare(part(host, "breadcrumbTitle").text, "Q3 <b>review</b>")
    }

    function test_longBreadcrumbTitleEndsInAnEllipsisInsideTheRow_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }
    function test_longBreadcrumbTitleEndsInAnEllipsisInsideTheRow(data) {
        const id = recordings.addRecording("Quarterly planning with the platform, design, research and "
            + "customer success teams about the roadmap for next year", false)
        const host = makeHost()
        host.theme.scheme = data.scheme
        host.windowState.detailRecordingID = id
        host.windowState.detailTitleHidden = true
        const leading = part(host, "headerPageLeading")
        const title = part(host, "breadcrumbTitle")
        tryCompare(part(host, "headerBreadcrumb"), "opacity", 1)
        frames.rendered(host)
        verify(title.truncated, "the title is elided")
        const right = title.mapToItem(leading, title.width, 0).x
        verify(right <= leading.width, right + " within " + leading.width)
        verify(gallery.save(host, "header-long-title-" + data.tag))
    }

    function test_breadcrumbLeavesWithItsRecording() {
        const id = recordings.addRecording("Standup", false)
        const host = makeHost()
        host.windowState.detailRecordingID = id
        host.windowState.detailTitleHidden = true
        verify(host.header.showsBreadcrumb)
        recordings.reset()
        verify(!host.header.showsBreadcrumb, "the title is looked up again when the library changes")
        tryCompare(part(host, "headerBreadcrumb"), "visible", false)
    }

    function test_libraryLookupsFindNothingForIdsItDoesNotList_data() {
        return [{ tag: "empty", id: "" }, { tag: "not an id", id: "standup" }, { tag: "not listed", id: testCase.missingID }]
    }
    function test_libraryLookupsFindNothingForIdsItDoesNotList(data) {
        recordings.addRecording("Standup", true)
        compare(AppState.library.recordingTitle(data.id), undefined)
        verify(!AppState.library.hasRecordingFile(data.id))
        AppState.library.revealRecordingFile(data.id)
        compare(headers.revealedFiles(), [])
    }

    // Wherever the window is but on the recording's own page, the capsule
    // shows the recording and leads there: a click, or Space or Return once
    // the keyboard has reached it.
    function test_capsuleLeadsToTheRecordingsPage_data() {
        const rows = []
        for (const from of ["home", "another page"])
            for (const how of ["click", "space", "return"])
                rows.push({ tag: from + " by " + how, from: from, how: how })
        return rows
    }
    function test_capsuleLeadsToTheRecordingsPage(data) {
        const other = recordings.addRecording("Design review", true)
        const live = recordings.addRecording("Recording 3:04 PM", true)
        recordings.setBeingRecorded(live)
        recorders.showRecording(false, 65, [])
        const host = makeHost()
        host.windowState.detailRecordingID = data.from === "home" ? "" : other
        frames.rendered(host)
        const capsule = part(host, "recordingStatusCapsule")
        verify(capsule.visible, "the recording shows")
        if (data.how === "click") {
            mouseClick(capsule)
        } else {
            // Tab reaches it; on a page, right after Back.
            verify(capsule.activeFocusOnTab)
            if (data.from === "home") {
                capsule.forceActiveFocus()
            } else {
                part(host, "headerBackButton").forceActiveFocus()
                keyClick(Qt.Key_Tab)
            }
            verify(capsule.activeFocus, "the keyboard reaches it")
            keyClick(data.how === "space" ? Qt.Key_Space : Qt.Key_Return)
        }
        compare(host.windowState.detailRecordingID, live)
        verify(!capsule.visible, "its own page has the live card")
    }

    // A recording the library does not list has no page to lead to.
    function test_capsuleOfAnUnlistedRecordingLeadsNowhere() {
        const other = recordings.addRecording("Design review", true)
        recordings.setBeingRecorded(testCase.missingID)
        recorders.showRecording(false, 65, [])
        const host = makeHost()
        host.windowState.detailRecordingID = other
        frames.rendered(host)
        const capsule = part(host, "recordingStatusCapsule")
        verify(capsule.visible)
        verify(!capsule.enabled)
        mouseClick(capsule)
        compare(host.windowState.detailRecordingID, other)
    }

    function test_capsuleShowsTheElapsedTimeAndThePause_data() {
        return [
            { tag: "2:05 paused", seconds: 125, paused: true, text: "2:05 paused" },
            { tag: "2:05", seconds: 125, paused: false, text: "2:05" },
            { tag: "start", seconds: 0, paused: false, text: "0:00" },
            { tag: "past an hour", seconds: 3725, paused: true, text: "62:05 paused" },
        ]
    }
    function test_capsuleShowsTheElapsedTimeAndThePause(data) {
        recorders.showRecording(data.paused, data.seconds, [])
        const host = makeHost()
        const label = part(host, "capsuleLabel")
        compare(label.text, data.text)
        compare(label.color, data.paused ? VondrelColors.lightAccent2 : host.theme.textSecondary)
        compare(part(host, "pauseGlyph").visible, data.paused)
        compare(part(host, "recordingDot").active, !data.paused)
        // The capsule's tint is the same red either way.
        const fill = part(host, "capsuleFill")
        fuzzyCompare(fill.color.a, 0.08, 0.01)
        compare(Qt.rgba(fill.color.r, fill.color.g, fill.color.b, 1), Qt.rgba(VondrelColors.accent.r, VondrelColors.accent.g, VondrelColors.accent.b, 1))
    }

    function test_capsuleCountsOnAndResumes() {
        recorders.showRecording(true, 125, [])
        const host = makeHost()
        const label = part(host, "capsuleLabel")
        compare(label.text, "2:05 paused")
        recorders.showRecording(false, 126, [])
        compare(label.text, "2:06")
        compare(label.color, host.theme.textSecondary)
        verify(part(host, "recordingDot").active)
        recorders.showIdle()
        verify(!part(host, "recordingStatusCapsule").visible)
    }

    function test_zoomGrowsBackBreadcrumbAndCapsuleButNotSearch() {
        const id = recordings.addRecording("Standup", false)
        recorders.showRecording(false, 5, [])
        const host = makeHost()
        host.windowState.detailRecordingID = id
        host.windowState.detailTitleHidden = true
        const names = ["backLabel", "breadcrumbTitle", "capsuleLabel", "searchLabel", "searchShortcutHint"]
        const grows = [true, true, true, false, false]
        const before = names.map(name => VondrelFonts.designSize(part(host, name).font))
        compare(before, [12, 14, 11, 11, 10])
        host.windowState.zoomLevel = 1.5
        names.forEach((name, i) =>
            fuzzyCompare(VondrelFonts.designSize(part(host, name).font), before[i] * (grows[i] ? 1.5 : 1), 1e-6))
    }

    function test_backGoesHome() {
        const id = recordings.addRecording("Standup", false)
        const host = makeHost()
        const s = host.windowState
        Object.assign(s, { detailRecordingID: id, showTranscriptPanel: true, inlineChatExpanded: true,
                           showMergePicker: true, mergeFromSpeakerID: 1, mergeIntoSpeakerID: 2,
                           detailTitleHidden: true, editingTurnID: testCase.missingID, showSearch: true })
        frames.rendered(host)
        mouseClick(part(host, "headerBackButton"))
        compare([s.detailRecordingID, s.showTranscriptPanel, s.inlineChatExpanded, s.showMergePicker,
                 s.mergeFromSpeakerID, s.mergeIntoSpeakerID, s.detailTitleHidden, s.editingTurnID],
                ["", false, false, false, -1, -1, false, ""])
        verify(s.showSearch, "overlays stay")
        verify(part(host, "headerSearchButton").visible)
    }

    function test_searchOpensThePaletteWhileItsCommandIsEnabled() {
        const host = makeHost()
        const search = part(host, "headerSearchButton")
        compare(search.enabled, MenuCommands.isEnabled("commandPalette"))
        compare(part(search, "headerSearchTip").text, "Command Palette (Ctrl+K)")
        // The box reads what it opens and that command's key, both whole.
        const label = part(host, "searchLabel")
        const hint = part(host, "searchShortcutHint")
        compare(label.text, "Command Palette")
        compare(hint.text, "Ctrl+K")
        verify(search.width >= 140)
        const labelEnd = label.mapToItem(search, label.width, 0).x
        const hintStart = hint.mapToItem(search, 0, 0).x
        verify(label.width >= label.implicitWidth && labelEnd < hintStart, labelEnd + " / " + hintStart)
        verify(hint.mapToItem(search, hint.width, 0).x <= search.width)
        mouseClick(search)
        compare(host.windowState.showCommandPalette, search.enabled)
    }

    function test_moreMenuItemsFollowTheirCommands() {
        const host = makeHost()
        const menu = openMenu(host, "headerMenuButton")
        compare(entries(menu), ["Import Audio", "—", "AI Models", "Network Activity", "MCP Server", "—", "Settings"])
        const commands = { menuImportAudio: "importAudio", menuAIModels: "aiModels",
                           menuNetworkActivity: "networkActivity", menuMCPServer: "mcpServer", menuSettings: "settings" }
        for (const name in commands)
            compare(part(menu.contentItem, name).enabled, MenuCommands.isEnabled(commands[name]), name)
        // The menu opens under the button, trailing edges together.
        const button = part(host, "headerMenuButton")
        const corner = menu.contentItem.mapToItem(button, menu.contentItem.width, 0)
        fuzzyCompare(corner.x + menu.rightPadding, button.width, 1)
        verify(corner.y > button.height)
        mouseClick(part(menu.contentItem, "menuNetworkActivity"))
        verify(AppState.sheets.showNetworkActivity)
        tryCompare(menu, "visible", false)
    }

    // What each item changes, run through its triggered signal: items whose
    // screens are missing cannot be clicked yet.
    function test_itemActions_data() {
        return [
            { tag: "more: AI Models", page: false, item: "menuAIModels", flag: () => AppState.sheets.showModelHub },
            { tag: "more: Network Activity", page: false, item: "menuNetworkActivity", flag: () => AppState.sheets.showNetworkActivity },
            { tag: "more: MCP Server", page: false, item: "menuMCPServer", flag: () => AppState.sheets.showMCPConfig },
            { tag: "more: Settings", page: false, item: "menuSettings", flag: () => AppState.sheets.showSettings },
            { tag: "page: Search", page: true, item: "menuSearch", flag: (s) => s.showSearch && !s.showCommandPalette },
            { tag: "page: AI Models", page: true, item: "menuAIModels", flag: () => AppState.sheets.showModelHub },
            { tag: "page: Recipes", page: true, item: "menuRecipes", flag: () => AppState.sheets.showRecipeSheet },
        ]
    }
    function test_itemActions(data) {
        const host = makeHost()
        const other = recordings.addRecording("Other", false)
        const id = recordings.addRecording("Standup", false)
        AppState.library.activeRecordingID = other
        host.windowState.detailRecordingID = data.page ? id : ""
        const menu = openMenu(host, data.page ? "recordingActionsButton" : "headerMenuButton")
        verify(!data.flag(host.windowState))
        // The recipe sheet opens on the page's recording.
        let activeWhenRecipesOpened = ""
        const watch = (() => { if (AppState.sheets.showRecipeSheet) activeWhenRecipesOpened = AppState.library.activeRecordingID })
        AppState.sheets.showRecipeSheetChanged.connect(watch)
        part(menu.contentItem, data.item).triggered()
        AppState.sheets.showRecipeSheetChanged.disconnect(watch)
        verify(data.flag(host.windowState))
        compare(AppState.library.activeRecordingID, data.item === "menuRecipes" ? id : other)
        if (data.item === "menuRecipes")
            compare(activeWhenRecipesOpened, id)
    }

    function test_recordingMenuListsTheFileOnlyWithItsEntry_data() {
        return [
            { tag: "with a file", file: true, items: ["Search", "AI Models", "Recipes", "—", "Export as Markdown",
                                                      "Export as PDF", "—", "Show in File Manager", "Delete Recording"] },
            { tag: "without a file", file: false, items: ["Search", "AI Models", "Recipes", "—", "Export as Markdown",
                                                          "Export as PDF", "—", "Delete Recording"] },
        ]
    }
    function test_recordingMenuListsTheFileOnlyWithItsEntry(data) {
        const host = makeHost()
        host.windowState.detailRecordingID = recordings.addRecording("Standup", data.file)
        const menu = openMenu(host, "recordingActionsButton")
        compare(entries(menu), data.items)
        const commands = { menuSearch: "find", menuAIModels: "aiModels", menuRecipes: "recipes" }
        for (const name in commands)
            compare(part(menu.contentItem, name).enabled, MenuCommands.isEnabled(commands[name]), name)
        for (const name of ["menuExportMarkdown", "menuExportPDF", "menuDeleteRecording"])
            verify(part(menu.contentItem, name).enabled, name)
    }

    function test_showInFileManagerRevealsTheFileStillListed_data() {
        return [
            { tag: "listed", removed: false },
            { tag: "entry gone after opening", removed: true },
        ]
    }
    function test_showInFileManagerRevealsTheFileStillListed(data) {
        const host = makeHost()
        const id = recordings.addRecording("Standup", true)
        recordings.addRecording("Other", true)
        host.windowState.detailRecordingID = id
        const file = recordings.audioFile(id)
        verify(file.endsWith(".wav"), file)
        const menu = openMenu(host, "recordingActionsButton")
        if (data.removed)
            recordings.removeRecordingFile(id)
        mouseClick(part(menu.contentItem, "menuShowInFileManager"))
        compare(headers.revealedFiles(), data.removed ? [] : [file])
        compare(AppState.sheets.alertMessage, "")
    }

    function test_exportsMakeThePageActiveAlsoWhenCancelled_data() {
        return [
            { tag: "Markdown", item: "menuExportMarkdown", question: "Export Meeting Notes" },
            { tag: "PDF", item: "menuExportPDF", question: "Export Meeting as PDF" },
        ]
    }
    function test_exportsMakeThePageActiveAlsoWhenCancelled(data) {
        const host = makeHost()
        const a = recordings.addRecording("Meeting A", false)
        const b = recordings.addRecording("Meeting B", false)
        AppState.library.activeRecordingID = a
        host.windowState.detailRecordingID = b
        const menu = openMenu(host, "recordingActionsButton")
        mouseClick(part(menu.contentItem, data.item))
        compare(AppState.library.activeRecordingID, b)
        tryVerify(() => headers.saveRequests().length > 0)
        compare(headers.saveRequests(), [data.question])
        compare(AppState.library.activeRecordingID, b, "the cancelled export leaves B active")
        compare(AppState.sheets.alertMessage, "")
    }

    function test_deleteAsksForTheRecording() {
        const host = makeHost()
        const id = recordings.addRecording("Standup", true)
        host.windowState.detailRecordingID = id
        const menu = openMenu(host, "recordingActionsButton")
        const item = part(menu.contentItem, "menuDeleteRecording")
        compare(item.destructive, true)
        mouseClick(item)
        compare(host.windowState.deleteTargetID, id)
        compare(AppState.library.recordingTitle(id), "Standup", "nothing is deleted before the confirmation")
    }

    function test_deleteIsDisabledForTheRecordingInUse_data() {
        return [
            { tag: "being recorded", use: "record", same: true, enabled: false },
            { tag: "being transcribed", use: "transcribe", same: true, enabled: false },
            { tag: "another being recorded", use: "record", same: false, enabled: true },
            { tag: "another being transcribed", use: "transcribe", same: false, enabled: true },
        ]
    }
    function test_deleteIsDisabledForTheRecordingInUse(data) {
        const host = makeHost()
        const id = recordings.addRecording("Live", true)
        const other = recordings.addRecording("Other", false)
        host.windowState.detailRecordingID = id
        const menu = openMenu(host, "recordingActionsButton")
        const item = part(menu.contentItem, "menuDeleteRecording")
        verify(item.enabled)
        const inUse = data.same ? id : other
        if (data.use === "record") {
            recordings.setBeingRecorded(inUse)
            recorders.showRecording(false, 3, [])
        } else
            recordings.setTranscribing(inUse)
        compare(item.enabled, data.enabled)
        mouseClick(item)
        compare(host.windowState.deleteTargetID, data.enabled ? id : "")
        // Once finished it may go.
        recordings.setBeingRecorded("")
        recorders.showIdle()
        recordings.setTranscribing("")
        verify(item.enabled)
    }

    function test_galleryHeaderStates_data() {
        const rows = []
        for (const scheme of [{ name: "light", value: VondrelTheme.Light }, { name: "dark", value: VondrelTheme.Dark }])
            for (const state of ["home-idle", "home-recording", "home-paused", "page-breadcrumb"])
                rows.push({ tag: state + "-" + scheme.name, state: state, scheme: scheme.value })
        return rows
    }
    function test_galleryHeaderStates(data) {
        const id = recordings.addRecording("Weekly design review", true)
        if (data.state !== "home-idle")
            recorders.showRecording(data.state === "home-paused", 125, [])
        const host = makeHost()
        host.theme.scheme = data.scheme
        if (data.state === "page-breadcrumb") {
            host.windowState.detailRecordingID = id
            host.windowState.detailTitleHidden = true
            tryCompare(part(host, "headerBreadcrumb"), "opacity", 1)
        }
        frames.rendered(host)
        verify(gallery.save(host, "header-" + data.tag))
    }

    function test_galleryMoreMenu_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }
    function test_galleryMoreMenu(data) {
        const host = makeHost({ height: 280 })
        host.theme.scheme = data.scheme
        const menu = openMenu(host, "headerMenuButton")
        frames.rendered(host)
        // Let the menu finish opening.
        tryCompare(menu, "opacity", 1)
        verify(gallery.save(host, "header-more-menu-" + data.tag))
    }

    // While offline mode is on the header says so, at home and on a page.
    function test_galleryOfflineMode_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }
    function test_galleryOfflineMode(data) {
        const host = makeHost()
        host.theme.scheme = data.scheme
        const chip = part(host, "offlineModeChip")
        compare(chip.visible, false)
        AppState.settings.setOfflineMode(true)
        try {
            tryCompare(chip, "visible", true)
            frames.rendered(host)
            verify(gallery.save(host, "header-offline-" + data.tag))
        } finally {
            AppState.settings.setOfflineMode(false)
        }
        tryCompare(chip, "visible", false)
    }
}
