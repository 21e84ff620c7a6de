import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The learned-speakers sheet in the window's sheet slot, on the program's
// state and library file: the empty state, rows and dividers, forgetting one
// (after its confirmation) or all (each one save, written at once), a save
// that fails, and a list longer than the sheet.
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

    // A row's delete button only asks: the open alert.
    function askToDelete(view, row) {
        mouseClick(shownNamed(shownNamed(view, "speakerRow")[row], "deleteSpeakerButton")[0])
        const alert = findChild(view, "deleteSpeakerAlert")
        verify(alert, "a confirmation")
        tryCompare(alert, "opened", true)
        return alert
    }

    function deleteRow(view, row) {
        const alert = askToDelete(view, row)
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        tryCompare(alert, "visible", false)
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
        deleteRow(view, data.press)
        compare(rowTexts(view, "speakerName"), data.left)
        compare(shownNamed(view, "speakerDivider").length, Math.max(0, data.left.length - 1))
        compare(sheetSupport.learnedSpeakersInLibraryFile().map(speaker => speaker.name), data.left)
        tryCompare(saves, "count", 1)
        if (data.tag === "repeated name")
            compare(sheetSupport.learnedSpeakersInLibraryFile()[0].count, 1)
        compare(findChild(view, "speakerEmptyState").visible, data.left.length === 0)
        compare(findChild(view, "clearSpeakersButton").visible, data.left.length > 0)
    }

    // Delete names the speaker and says what stays; only its own button
    // deletes, and Return keeps the name.
    function test_deleteAsksFirstNamingTheSpeaker_data() {
        return [
            { tag: "cancel", answer: "cancel", left: ["Ada Lovelace", "grace", "Lin"] },
            { tag: "return", answer: "return", left: ["Ada Lovelace", "grace", "Lin"] },
            { tag: "escape", answer: "escape", left: ["Ada Lovelace", "grace", "Lin"] },
            { tag: "delete", answer: "accept", left: ["Ada Lovelace", "Lin"] },
        ]
    }

    function test_deleteAsksFirstNamingTheSpeaker(data) {
        const view = openSheet(three).view
        const alert = askToDelete(view, 1)
        compare(rowTexts(view, "speakerName"), ["Ada Lovelace", "grace", "Lin"], "nothing goes before the answer")
        compare(findChild(alert.contentItem, "alertTitle").text, "Delete Speaker \u201Cgrace\u201D?")
        compare(findChild(alert.contentItem, "alertMessage").text, "Vondrel stops offering this name; meetings that use it keep it.")
        compare(findChild(alert.contentItem, "alertAcceptButton").text, "Delete Speaker")
        if (data.answer === "cancel") {
            mouseClick(findChild(alert.contentItem, "alertCancelButton"))
        } else if (data.answer === "return") {
            tryVerify(() => findChild(alert.contentItem, "alertCancelButton").activeFocus)
            keyClick(Qt.Key_Return)
        } else if (data.answer === "escape") {
            keyClick(Qt.Key_Escape)
        } else {
            mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        }
        tryCompare(alert, "visible", false)
        compare(rowTexts(view, "speakerName"), data.left)
        compare(sheetSupport.learnedSpeakersInLibraryFile().map(speaker => speaker.name), data.left)
        compare(AppState.sheets.showSpeakerManager, true, "the sheet stays")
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
        deleteRow(opened.view, 0)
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
        deleteRow(opened.view, rows.length - 1)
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
