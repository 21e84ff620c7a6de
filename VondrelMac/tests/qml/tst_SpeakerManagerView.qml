import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The learned-speakers sheet in the window's sheet slot, on the program's
// state and library file: the empty state, rows and dividers, forgetting one
// or all (each one save, written at once), a save that fails, and a list
// longer than the sheet.
TestCase {
    id: testCase
    name: "SpeakerManagerView"
    when: windowShown
    visible: true
    width: 900
    height: 700

    Component {
        id: windowComponent
        Rectangle {
            property alias modals: modals
            property alias theme: shownTheme
            width: testCase.width
            height: testCase.height
            color: shownTheme.background
            MainWindowState { id: shownState }
            VondrelTheme { id: shownTheme }
            MainWindowModals {
                id: modals
                anchors.fill: parent
                windowState: shownState
                theme: shownTheme
            }
        }
    }

    SignalSpy { id: saves; target: AppState.library; signalName: "librarySaved" }

    readonly property var three: [
        { name: "Ada Lovelace", count: 3, hoursAgo: 72 },
        { name: "grace", count: 1, hoursAgo: 1 },
        { name: "Lin", count: 2, hoursAgo: 0 },
    ]

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        AppState.sheets.showSpeakerManager = false
        sheetSupport.failLibrarySaves(false)
        sheetSupport.setLearnedSpeakers([])
        AppState.sheets.alertMessage = ""
        clocks.unpin()
    }

    function openSheet(speakers, scheme) {
        clocks.pinLocal(2026, 3, 5, 9, 30)
        sheetSupport.setLearnedSpeakers(speakers)
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        if (scheme !== undefined)
            window.theme.scheme = scheme
        AppState.sheets.showSpeakerManager = true
        const sheet = window.modals.speakerManagerSheet
        tryCompare(sheet, "opened", true)
        compare([sheet.width, sheet.height], [420, 480])
        const view = findChild(sheet.contentItem, "speakerManagerView")
        verify(view)
        saves.clear()
        return { window: window, sheet: sheet, view: view }
    }

    function shownNamed(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible)
                continue
            if (child.objectName === name)
                found.push(child)
            found = found.concat(shownNamed(child, name))
        }
        return found
    }

    function rowTexts(view, name) {
        return shownNamed(view, "speakerRow").map(row => shownNamed(row, name)[0].text)
    }

    function test_emptyState() {
        const view = openSheet([]).view
        verify(findChild(view, "speakerEmptyState").visible)
        verify(!findChild(view, "speakerList").visible)
        verify(!findChild(view, "clearSpeakersButton").visible)
        compare(shownNamed(view, "speakerRow").length, 0)
    }

    function test_rowsInStoredOrderWithDividersBetween_data() {
        return [
            { tag: "one", speakers: [{ name: "Lin", count: 2, hoursAgo: 0 }], dividers: 0 },
            { tag: "three", speakers: three, dividers: 2 },
        ]
    }

    function test_rowsInStoredOrderWithDividersBetween(data) {
        const view = openSheet(data.speakers).view
        verify(!findChild(view, "speakerEmptyState").visible)
        compare(rowTexts(view, "speakerName"), data.speakers.map(speaker => speaker.name))
        compare(shownNamed(view, "speakerDivider").length, data.dividers)
        verify(findChild(view, "clearSpeakersButton").visible)
        // No divider under the last row.
        const rows = shownNamed(view, "speakerRow")
        compare(shownNamed(rows[rows.length - 1], "speakerDivider").length, 0)
    }

    function test_detailsAndInitials() {
        const view = openSheet([
            { name: "ana", count: 0, hoursAgo: 0 },
            { name: "ßa", count: 1, hoursAgo: 1 },
            { name: "1x", count: 2, hoursAgo: 24 },
            { name: "😀a", count: 1234, hoursAgo: 72 },
        ]).view
        compare(rowTexts(view, "speakerInitial"), ["A", "SS", "1", "😀"])
        compare(rowTexts(view, "speakerName"), ["ana", "ßa", "1x", "😀a"])
        compare(rowTexts(view, "speakerDetails"), [
            "0 recordings \u00b7 Last seen now",
            "1 recording \u00b7 Last seen 1 hour ago",
            "2 recordings \u00b7 Last seen yesterday",
            "1234 recordings \u00b7 Last seen 3 days ago",
        ])
    }

    // By position: of two rows with the same name, the one pressed goes.
    function test_deleteForgetsThatRowAndWritesTheFileAtOnce_data() {
        return [
            { tag: "second of three", speakers: three, press: 1, left: ["Ada Lovelace", "Lin"] },
            { tag: "repeated name", press: 1, left: ["Lin", "Ada Lovelace"],
              speakers: [{ name: "Lin", count: 1, hoursAgo: 0 }, { name: "Lin", count: 5, hoursAgo: 0 }, { name: "Ada Lovelace", count: 1, hoursAgo: 0 }] },
            { tag: "the only one", speakers: [{ name: "Lin", count: 2, hoursAgo: 0 }], press: 0, left: [] },
        ]
    }

    function test_deleteForgetsThatRowAndWritesTheFileAtOnce(data) {
        const view = openSheet(data.speakers).view
        mouseClick(shownNamed(shownNamed(view, "speakerRow")[data.press], "deleteSpeakerButton")[0])
        compare(rowTexts(view, "speakerName"), data.left)
        compare(shownNamed(view, "speakerDivider").length, Math.max(0, data.left.length - 1))
        compare(sheetSupport.learnedSpeakersInLibraryFile().map(speaker => speaker.name), data.left)
        tryCompare(saves, "count", 1)
        if (data.tag === "repeated name")
            compare(sheetSupport.learnedSpeakersInLibraryFile()[0].count, 1)
        compare(findChild(view, "speakerEmptyState").visible, data.left.length === 0)
        compare(findChild(view, "clearSpeakersButton").visible, data.left.length > 0)
    }

    function test_clearAllIsOneSave() {
        const many = []
        for (let i = 0; i < 9; ++i)
            many.push({ name: "Speaker " + i, count: i, hoursAgo: i })
        const view = openSheet(many).view
        mouseClick(findChild(view, "clearSpeakersButton"))
        verify(findChild(view, "speakerEmptyState").visible)
        compare(sheetSupport.learnedSpeakersInLibraryFile(), [])
        tryCompare(saves, "count", 1)
        // Every save asked for has been written: still the one.
        sheetSupport.finishSaving()
        compare(saves.count, 1)
        compare(AppState.sheets.showSpeakerManager, true, "no confirmation, the sheet stays")
    }

    // The entry stays gone in the program; the library's alert says the save failed.
    function test_failedSaveRaisesTheAlertAndTheEntryStaysGone() {
        const opened = openSheet(three)
        sheetSupport.failLibrarySaves(true)
        mouseClick(shownNamed(shownNamed(opened.view, "speakerRow")[0], "deleteSpeakerButton")[0])
        sheetSupport.finishSaving()
        tryVerify(() => AppState.sheets.alertMessage !== "")
        verify(AppState.library.librarySaveError !== "")
        const alert = opened.window.modals.headsUpAlert
        tryCompare(alert, "opened", true)
        verify(alert.z > opened.sheet.z)
        compare(rowTexts(opened.view, "speakerName"), ["grace", "Lin"])
        keyClick(Qt.Key_Escape)
        tryCompare(alert, "visible", false)
        // Closed and opened again, the list is still without it.
        AppState.sheets.showSpeakerManager = false
        tryCompare(opened.sheet, "visible", false)
        AppState.sheets.showSpeakerManager = true
        tryCompare(opened.sheet, "opened", true)
        compare(rowTexts(findChild(opened.sheet.contentItem, "speakerManagerView"), "speakerName"), ["grace", "Lin"])
        sheetSupport.failLibrarySaves(false)
        compare(sheetSupport.learnedSpeakersInLibraryFile().length, 3, "the file keeps what it had")
    }

    // More rows than the fixed sheet holds scroll inside it, down to the last.
    function test_longListScrollsInsideTheSheet() {
        const many = []
        for (let i = 0; i < 14; ++i)
            many.push({ name: "Speaker " + i, count: 1, hoursAgo: 0 })
        const opened = openSheet(many)
        const list = findChild(opened.view, "speakerList")
        verify(list.contentHeight > list.height)
        const clear = findChild(opened.view, "clearSpeakersButton")
        verify(clear.mapToItem(opened.view, 0, 0).y + clear.height <= opened.view.height, "Clear All stays on the sheet")
        list.contentY = list.contentHeight - list.height
        const rows = shownNamed(opened.view, "speakerRow")
        const lastRow = rows[rows.length - 1]
        const bottom = lastRow.mapToItem(list, 0, lastRow.height).y
        verify(bottom <= list.height + 0.5, "the last row is reachable: " + bottom)
        mouseClick(shownNamed(lastRow, "deleteSpeakerButton")[0])
        compare(AppState.library.learnedSpeakers.length, 13)
        compare(AppState.library.learnedSpeakers[12].name, "Speaker 12")
    }

    function test_gallery_data() {
        return [
            { tag: "empty-light", speakers: [], scheme: VondrelTheme.Light },
            { tag: "empty-dark", speakers: [], scheme: VondrelTheme.Dark },
            { tag: "three-light", speakers: three, scheme: VondrelTheme.Light },
            { tag: "three-dark", speakers: three, scheme: VondrelTheme.Dark },
        ]
    }

    function test_gallery(data) {
        const opened = openSheet(data.speakers, data.scheme)
        frames.rendered(opened.window)
        verify(gallery.save(opened.window, "learned-speakers-sheet-" + data.tag))
    }
}
