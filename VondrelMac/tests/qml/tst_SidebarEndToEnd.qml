import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The sidebar in the main window on a seeded library of three meetings (one
// in a folder, one phone call, learned speakers): each row shows its count
// and makes the home list show its meetings; a new folder, renamed and then
// deleted while it is the filter, leaves the filter on All and the library
// file without it; the sidebar leaves while a meeting page is open and comes
// back without its rename field.
TestCase {
    id: testCase
    name: "SidebarEndToEnd"
    when: windowShown

    property ApplicationWindow window: null
    readonly property MainWindowState windowState: window ? window.contentView.windowState : null

    function init() {
        // Offscreen windows cannot pass size limits on; anything else fails.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        AppState.onboarding.finishOnboarding()
        window.width = 1100
        window.height = 800
        tryVerify(() => findChild(window.contentView, "lantroveSidebar") !== null)
        frames.rendered(window.contentItem)
    }

    function cleanup() {
        if (window)
            frames.dispose(window)
        window = null
        sidebars.reset()
        pages.reset()
        AppState.settings.themeMode = "System"
        AppState.sheets.showSettings = false
    }

    function sidebar() {
        const found = findChild(window.contentView, "lantroveSidebar")
        verify(found, "the sidebar")
        return found
    }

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

    // The cards the home list shows, in order; none while the filter admits nothing.
    function listedTitles() {
        const list = findChild(window.contentView, "recordingsList")
        if (!list || list.count === 0)
            return []
        return cards(list).map(card => AppState.library.recordingTitle(card.cardContent.recordingID))
    }

    // The empty list's heading, or "" while the list has cards.
    function emptyHeading() {
        const heading = findChild(window.contentView, "emptyLibraryHeading")
        return heading && heading.visible ? heading.text : ""
    }

    function cards(item) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === "recordingCard" && child.visible)
                found.push(child)
            found = found.concat(cards(child))
        }
        return found
    }

    function rowOf(name, test) {
        const row = shown(sidebar(), name).find(test)
        verify(row, name)
        return row
    }

    function chooseInFolderMenu(row, item) {
        const menu = sidebar().folderMenu
        // A right click right after the last menu closed can be taken for its
        // dismissal; the user clicks again.
        for (let attempt = 0; attempt < 3 && !menu.opened; ++attempt) {
            mouseClick(row, 30, row.height / 2, Qt.RightButton)
            for (let i = 0; i < 10 && !menu.opened; ++i)
                wait(100)
        }
        tryCompare(menu, "opened", true)
        frames.rendered(menu.contentItem)
        mouseClick(findChild(menu.contentItem, item) || findChild(menu, item))
        tryCompare(menu, "visible", false)
    }

    function test_filtersCountsAndAFolderRenamedThenDeletedWhileSelected() {
        const ids = sidebars.seedLibrary()
        const steps = [
            { row: () => rowOf("filterRow_all", () => true), count: 3,
              titles: ["Weekly sync", "Voice note", "Call with Grace"] },
            { row: () => rowOf("filterRow_calls", () => true), count: 1, titles: ["Weekly sync"] },
            { row: () => rowOf("filterRow_memos", () => true), count: 1, titles: ["Voice note"] },
            { row: () => rowOf("folderRow", r => r.name === "Board"), count: 1, titles: ["Weekly sync"] },
            { row: () => rowOf("personRow", r => r.name === "Ada Lovelace"), count: 3, titles: ["Weekly sync"] },
            // The stored count beside the person; the list shows where the name is spoken.
            { row: () => rowOf("personRow", r => r.name === "Lin"), count: 1, titles: [] },
            { row: () => rowOf("filterRow_all", () => true), count: 3,
              titles: ["Weekly sync", "Voice note", "Call with Grace"] },
        ]
        for (const step of steps) {
            const row = step.row()
            compare(row.count, step.count, row.text)
            // A press while the home list swaps for the empty block can be
            // lost; the user clicks again.
            for (let attempt = 0; attempt < 3 && !row.isSelected; ++attempt) {
                mouseClick(row)
                for (let i = 0; i < 5 && !row.isSelected; ++i)
                    wait(100)
            }
            verify(row.isSelected, row.text + " is chosen")
            tryVerify(() => JSON.stringify(listedTitles()) === JSON.stringify(step.titles), 5000,
                      row.text + ": " + JSON.stringify(listedTitles()))
        }
        // The phone call shows under its speaker's generic label.
        windowState.sidebarFilter = "person"
        windowState.sidebarFilterValue = "Speaker 1"
        tryVerify(() => JSON.stringify(listedTitles()) === JSON.stringify(["Call with Grace"]))
        mouseClick(rowOf("filterRow_all", () => true))

        // A new folder, renamed, chosen, then deleted while it is the filter.
        mouseClick(findChild(sidebar(), "newFolderButton"))
        let row = rowOf("folderRow", r => r.name === "New Folder")
        chooseInFolderMenu(row, "folderMenuRename")
        const field = findChild(row, "renameField")
        tryCompare(field, "visible", true)
        // The menu's Rename edits the name: the keys go to the field, whose
        // text they replace.
        tryVerify(() => field.activeFocus, 2000, "the rename field takes the keys")
        for (const key of "Hiring")
            keyClick(key)
        keyClick(Qt.Key_Return)
        row = rowOf("folderRow", r => r.name === "Hiring")
        compare(sidebars.libraryFileFolderNames(), ["Board", "Hiring"])
        mouseClick(row)
        compare(windowState.sidebarFilter, "folder")
        tryVerify(() => listedTitles().length === 0)
        // The empty folder says so; the library is not empty.
        tryVerify(() => emptyHeading() === "This folder is empty.", 2000, emptyHeading())
        chooseInFolderMenu(row, "folderMenuDelete")
        const alert = findChild(sidebar(), "deleteFolderAlert")
        tryCompare(alert, "opened", true)
        compare(findChild(alert.contentItem, "alertMessage").text, "The folder is empty. No meeting is deleted.")
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        tryCompare(alert, "visible", false)
        compare(windowState.sidebarFilter, "all")
        compare(windowState.sidebarFilterValue, "")
        compare(sidebars.libraryFileFolderNames(), ["Board"])
        tryVerify(() => listedTitles().length === 3)

        // A meeting page takes the sidebar away; it comes back with no field open.
        chooseInFolderMenu(rowOf("folderRow", r => r.name === "Board"), "folderMenuRename")
        windowState.detailRecordingID = ids.meeting
        const host = findChild(window.contentView, "sidebarHost")
        tryCompare(host, "visible", false)
        windowState.returnHome()
        tryCompare(host, "opacity", 1)
        verify(!findChild(rowOf("folderRow", r => r.name === "Board"), "renameField").visible)
        compare(sidebar().sidebarModel.renamingText, "")
    }

    // The window as the user sees it while a model downloads, for the gallery.
    function test_windowWithADownloadCard_data() {
        return [{ tag: "light", theme: "Day" }, { tag: "dark", theme: "Night" }]
    }

    function test_windowWithADownloadCard(data) {
        AppState.settings.themeMode = data.theme
        sidebars.seedLibrary()
        sidebars.setDownloading("sidebar-window-model", "Test Model 3B", 0.425)
        pages.setStatuses(undefined, "Identifying speakers\u2026")
        const card = shown(sidebar(), "modelDownloadCard")
        compare(card.length, 1)
        compare(findChild(card[0], "downloadPercent").text, "42%")
        mouseClick(rowOf("folderRow", r => r.name === "Board"))
        tryVerify(() => Math.abs(rowOf("folderRow", r => r.name === "Board").shownSelection - 1) < 0.01)
        tryVerify(() => listedTitles().length === 1)
        frames.rendered(window.contentItem)
        verify(gallery.save(window.contentItem, "sidebar-window-" + data.tag))
    }

    function test_settingsRowOpensTheSettings() {
        mouseClick(findChild(sidebar(), "settingsButton"))
        verify(AppState.sheets.showSettings)
    }
}
