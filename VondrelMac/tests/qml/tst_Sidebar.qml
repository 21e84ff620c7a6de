import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The sidebar on the program's state: its rows choose the window's filter,
// folders are made, renamed from their menu and deleted, the record and
// settings buttons ask the host, and the status section follows its three
// sources. Pictures of it go to the gallery, light and dark.
TestCase {
    id: testCase
    name: "Sidebar"
    when: windowShown
    visible: true
    width: 220
    height: 760

    Component {
        id: sidebarComponent
        Item {
            id: page
            property alias sidebar: view
            property alias windowState: state
            property alias theme: palette
            width: testCase.width
            height: testCase.height

            MainWindowState { id: state }
            VondrelTheme { id: palette }
            LantroveSidebar {
                id: view
                width: 220
                height: parent.height
                windowState: state
                theme: palette
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        sidebars.reset()
        pages.reset()
        windowStates.setLocalModelStatus(undefined)
        recorders.showIdle()
        AppState.sheets.showSettings = false
    }

    function makePage() {
        const page = createTemporaryObject(sidebarComponent, testCase)
        verify(page)
        frames.rendered(page.sidebar)
        return page
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    // The shown items of a name, in the order they stand.
    function shown(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible)
                continue
            if (child.objectName === name)
                found.push(child)
            found = found.concat(shown(child, name))
        }
        return found
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function folderRows(page) { return shown(page.sidebar, "folderRow") }
    function folderNamed(page, name) {
        const row = folderRows(page).find(r => r.name === name)
        verify(row, "a row for the folder " + name)
        return row
    }
    function personNamed(page, name) {
        const row = shown(page.sidebar, "personRow").find(r => r.name === name)
        verify(row, "a row for " + name)
        return row
    }

    function openFolderMenu(page, row) {
        const menu = page.sidebar.folderMenu
        // A right click right after the last menu closed can be taken for its
        // dismissal; the user clicks again.
        for (let attempt = 0; attempt < 3 && !menu.opened; ++attempt) {
            mouseClick(row, 30, row.height / 2, Qt.RightButton)
            for (let i = 0; i < 10 && !menu.opened; ++i)
                wait(100)
        }
        tryCompare(menu, "opened", true, 5000, "the menu of " + row.name)
        frames.rendered(menu.contentItem)
        return menu
    }

    function chooseInMenu(menu, name) {
        const item = findChild(menu.contentItem, name) || findChild(menu, name)
        verify(item, name)
        mouseClick(item)
        tryCompare(menu, "visible", false)
    }

    function test_rowsShowTheCountsAndChooseTheFilterOnce() {
        const ids = sidebars.seedLibrary()
        const page = makePage()
        const counts = ["all", "calls", "memos"].map(f => part(page.sidebar, "filterRow_" + f).count)
        compare(counts, [3, 1, 1])
        compare(folderNamed(page, "Board").count, 1)
        compare(shown(page.sidebar, "personRow").map(r => r.name), ["Ada Lovelace", "Grace", "Lin"])
        compare(shown(page.sidebar, "personRow").map(r => r.count), [3, 2, 1])
        verify(part(page.sidebar, "filterRow_all").isSelected)

        const changes = spy(page.windowState, "sidebarFilterChanged")
        const steps = [
            { row: () => part(page.sidebar, "filterRow_calls"), filter: "calls", value: "" },
            { row: () => folderNamed(page, "Board"), filter: "folder", value: ids.folder },
            { row: () => personNamed(page, "Grace"), filter: "person", value: "Grace" },
            { row: () => part(page.sidebar, "filterRow_all"), filter: "all", value: "" },
        ]
        for (const step of steps) {
            const row = step.row()
            mouseClick(row)
            compare(page.windowState.sidebarFilter, step.filter)
            compare(page.windowState.sidebarFilterValue, step.value)
            tryCompare(row, "isSelected", true)
            tryVerify(() => Math.abs(row.shownSelection - 1) < 0.01)
        }
        compare(changes.count, 4)
        // Choosing the selected row again changes nothing.
        mouseClick(part(page.sidebar, "filterRow_all"))
        compare(changes.count, 4)
        compare(page.windowState.sidebarFilter, "all")
        // Only the filter rows carry the selection bar.
        verify(part(part(page.sidebar, "filterRow_all"), "selectionBar").visible)
        compare(findChild(folderNamed(page, "Board"), "selectionBar"), null)
    }

    function test_rowsAreButtonsTheKeyboardReaches() {
        sidebars.seedLibrary()
        const page = makePage()
        const all = part(page.sidebar, "filterRow_all")
        compare(all.Accessible.name, "All recordings, 3")
        compare(folderNamed(page, "Board").Accessible.name, "Board, 1")
        all.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(part(page.sidebar, "filterRow_calls").activeFocus)
        keyClick(Qt.Key_Space)
        compare(page.windowState.sidebarFilter, "calls")
    }

    function test_newFolderAppendsAndIsRenamedAndDeletedFromItsMenu() {
        sidebars.seedLibrary()
        const page = makePage()
        mouseClick(part(page.sidebar, "newFolderButton"))
        compare(folderRows(page).map(r => r.name), ["Board", "New Folder"])
        compare(AppState.library.folders[1].color, "violet")
        compare(page.windowState.sidebarFilter, "all")

        // Rename shows the field holding the name; Return stores the text.
        const row = folderNamed(page, "New Folder")
        chooseInMenu(openFolderMenu(page, row), "folderMenuRename")
        const field = part(row, "renameField")
        verify(field.visible)
        compare(field.text, "New Folder")
        // It takes the keys with its text selected: typing replaces the name.
        tryVerify(() => field.activeFocus, 2000, "the field takes the keys")
        compare(field.selectedText, "New Folder")
        for (const key of "Clients ")
            keyClick(key)
        keyClick(Qt.Key_Return)
        verify(!field.visible)
        compare(AppState.library.folders[1].name, "Clients ")
        compare(sidebars.libraryFileFolderNames(), ["Board", "Clients "])

        // Rename on one folder, then another: the field moves with the other's name.
        const board = folderNamed(page, "Board")
        chooseInMenu(openFolderMenu(page, folderNamed(page, "Clients ")), "folderMenuRename")
        chooseInMenu(openFolderMenu(page, board), "folderMenuRename")
        verify(!part(folderNamed(page, "Clients "), "renameField").visible)
        compare(part(board, "renameField").text, "Board")

        // Delete asks first, naming the folder and saying its meetings stay;
        // Cancel and Return keep it.
        const before = AppState.library.allRecordings.count
        const alert = findChild(page.sidebar, "deleteFolderAlert")
        verify(alert)
        for (const keep of ["cancel", "return"]) {
            chooseInMenu(openFolderMenu(page, board), "folderMenuDelete")
            tryCompare(alert, "opened", true)
            compare(findChild(alert.contentItem, "alertTitle").text, "Delete Folder \u201CBoard\u201D?")
            compare(findChild(alert.contentItem, "alertMessage").text,
                "Its meeting stays in your library; only the folder goes.")
            compare(findChild(alert.contentItem, "alertAcceptButton").text, "Delete Folder")
            if (keep === "cancel") {
                mouseClick(findChild(alert.contentItem, "alertCancelButton"))
            } else {
                tryVerify(() => findChild(alert.contentItem, "alertCancelButton").activeFocus)
                keyClick(Qt.Key_Return)
            }
            tryCompare(alert, "visible", false)
            compare(folderRows(page).map(r => r.name), ["Board", "Clients "], keep + " keeps the folder")
        }
        chooseInMenu(openFolderMenu(page, board), "folderMenuDelete")
        tryCompare(alert, "opened", true)
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        tryCompare(alert, "visible", false)
        compare(folderRows(page).map(r => r.name), ["Clients "])
        compare(Object.keys(AppState.library.folderAssignments).length, 0)
        compare(AppState.library.allRecordings.count, before)
        compare(sidebars.libraryFileFolderNames(), ["Clients "])
    }

    function test_recordAndSettingsAskTheHost() {
        const page = makePage()
        const record = part(page.sidebar, "recordButton")
        compare(record.text, "Record")
        compare(record.icon.name, "mic.fill")
        recorders.showRecording(false, 5, [])
        compare(record.text, "Stop Recording")
        compare(record.icon.name, "stop.fill")
        compare(record.color, VondrelColors.tomato)
        const asked = spy(page.sidebar, "record")
        mouseClick(record)
        compare(asked.count, 1)

        const settings = spy(page.sidebar, "settings")
        mouseClick(part(page.sidebar, "settingsButton"))
        compare(settings.count, 1)
        compare(part(page.sidebar, "settingsHint").text, "Ctrl+,")
    }

    // The idle Record button stands out from the sidebar in both schemes:
    // its face against the sidebar at the 3:1 contrast a control needs.
    function test_recordButtonStandsOutFromTheSidebar_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }
    function test_recordButtonStandsOutFromTheSidebar(data) {
        const page = makePage()
        page.theme.scheme = data.scheme
        const record = part(page.sidebar, "recordButton")
        compare(record.text, "Record")
        const luminance = c => {
            const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        }
        const face = luminance(part(record, "face").color)
        const ground = luminance(page.sidebar.color)
        const contrast = (Math.max(face, ground) + 0.05) / (Math.min(face, ground) + 0.05)
        verify(contrast >= 3, "contrast " + contrast.toFixed(2))
        frames.rendered(page)
        verify(gallery.save(page.sidebar, "sidebar-record-" + data.tag))
    }

    function test_statusSectionFollowsItsThreeSources() {
        const page = makePage()
        const slot = part(page.sidebar, "statusSlot")
        verify(!slot.visible)
        const steps = [
            { act: () => pages.setStatuses(undefined, "Identifying speakers\u2026"), lines: 1, cards: 0 },
            { act: () => windowStates.setLocalModelStatus("Downloading inference engine..."), lines: 2, cards: 0 },
            { act: () => sidebars.setDownloading("sidebar-test-model", "Test Model 3B", 0.425), lines: 2, cards: 1 },
            { act: () => pages.setStatuses(undefined, undefined), lines: 1, cards: 1 },
            { act: () => windowStates.setLocalModelStatus(undefined), lines: 0, cards: 1 },
            { act: () => sidebars.finishDownload("sidebar-test-model"), lines: 0, cards: 0 },
        ]
        for (const step of steps) {
            step.act()
            compare(shown(page.sidebar, "statusLine").length, step.lines)
            compare(shown(page.sidebar, "modelDownloadCard").length, step.cards)
            compare(slot.visible, step.lines + step.cards > 0)
        }

        pages.setStatuses(undefined, "Identifying speakers\u2026")
        windowStates.setLocalModelStatus("Downloading inference engine...")
        sidebars.setDownloading("sidebar-test-model", "", 0.425)
        const lines = shown(page.sidebar, "statusLine")
        compare(lines.map(l => l.text), ["Identifying speakers\u2026", "Downloading inference engine..."])
        compare(lines.map(l => part(l, "statusSpinner").visible), [false, true])
        compare(part(lines[0], "statusSymbol").name, "waveform")
        const card = shown(page.sidebar, "modelDownloadCard")[0]
        compare(part(card, "downloadName").text, "Test Model 3B")
        compare(part(card, "downloadPercent").text, "42%")
        const bar = part(card, "downloadBar")
        compare(part(card, "downloadFill").width, bar.width * 0.425)
        tryVerify(() => card.mapToItem(null, 0, 0).y > lines[1].mapToItem(null, 0, 0).y)
    }

    // A long status, such as why the speaker models failed and what to do,
    // shows whole over several lines inside the sidebar, as plain text.
    function test_aLongStatusWrapsWhole() {
        const page = makePage()
        const status = "Identifying speakers (basic mode)\u2026 The speaker models could not load: the Hub refused "
                     + "them. Sign in at https://huggingface.co/owner/speakers, accept the conditions of the "
                     + "repository there, then give a read access token <b>now</b>."
        pages.setStatuses(undefined, status)
        const line = shown(page.sidebar, "statusLine")[0]
        const text = part(line, "statusText")
        frames.rendered(page.sidebar)
        compare(text.text, status)
        compare(text.textFormat, Text.PlainText)
        verify(!text.truncated, "nothing of it is cut")
        verify(text.lineCount > 2, "it wraps: " + text.lineCount + " lines")
        verify(line.height >= text.height, "the line holds it")
        verify(line.mapToItem(page.sidebar, line.width, 0).x <= page.sidebar.width + 0.5, "inside the sidebar")
    }

    function test_gallery_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    function test_gallery(data) {
        const ids = sidebars.seedLibrary()
        AppState.library.createFolder("Clients", "folder.fill", "mint")
        const page = makePage()
        page.theme.scheme = data.dark ? VondrelTheme.Dark : VondrelTheme.Light
        mouseClick(folderNamed(page, "Board"))
        compare(page.windowState.sidebarFilterValue, ids.folder)
        verify(folderNamed(page, "Board").isSelected)
        chooseInMenu(openFolderMenu(page, folderNamed(page, "Clients")), "folderMenuRename")
        // The menu's right click chooses no folder.
        compare(page.windowState.sidebarFilterValue, ids.folder)
        pages.setStatuses(undefined, "Identifying speakers\u2026")
        windowStates.setLocalModelStatus("Downloading inference engine...")
        sidebars.setDownloading("sidebar-gallery-model", "Test Model 3B", 0.425)
        tryVerify(() => Math.abs(folderNamed(page, "Board").shownSelection - 1) < 0.01)
        frames.rendered(page.sidebar)
        verify(gallery.save(page.sidebar, "sidebar-" + data.tag))
    }
}
