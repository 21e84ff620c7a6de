import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The window's sheets and alerts on the program's state: what opens them,
// what each button and each dismissal writes back, and the rename sheet's
// field.
TestCase {
    id: testCase
    name: "MainWindowModals"
    when: windowShown
    visible: true
    width: 900
    height: 700

    // A window as the host lays it out: the page, then the modals over it.
    Component {
        id: windowComponent
        Rectangle {
            property alias modals: modals
            property alias windowState: shownState
            property alias theme: shownTheme
            width: testCase.width
            height: testCase.height
            color: shownTheme.background
            MainWindowState { id: shownState }
            VondrelTheme { id: shownTheme }
            Text {
                x: 40
                y: 40
                text: "Weekly sync"
                font: VondrelFonts.serifItalic(28, 1)
                color: shownTheme.text
            }
            MainWindowModals {
                id: modals
                anchors.fill: parent
                windowState: shownState
                theme: shownTheme
            }
        }
    }

    SignalSpy { id: savedSpy; signalName: "saved" }

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        AppState.library.clearRenameTarget()
        AppState.sheets.alertMessage = ""
        for (const flag of ["showMCPConfig", "showSettings", "showRecipeSheet", "showSpeakerManager"])
            AppState.sheets[flag] = false
        recordings.setBeingRecorded("")
        AppState.library.activeRecordingID = ""
        savedSpy.clear()
        savedSpy.target = null
    }

    function makeWindow(scheme) {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        if (scheme !== undefined)
            window.theme.scheme = scheme
        return window
    }

    function opened(popup) {
        tryCompare(popup, "opened", true)
        return popup
    }

    function closed(popup) {
        tryCompare(popup, "visible", false)
    }

    function clickButton(popup, name) {
        const button = findChild(popup.contentItem, name)
        verify(button, name)
        verify(button.visible, name + " shown")
        mouseClick(button)
    }

    // Outside the popup, on the dimmed window.
    function clickOutside(popup) {
        const corner = popup.contentItem.mapToItem(testCase, 0, 0)
        verify(corner.x > 12 && corner.y > 12)
        mouseClick(testCase, 6, 6)
    }

    // ---- Rename speaker sheet -----------------------------------------------------

    function openRename(window, label) {
        AppState.library.activeRecordingID = "0F8FAD5B-D9CB-469F-A165-70867728950E"
        AppState.library.beginRenameSpeaker(2, label)
        verify(AppState.library.hasRenameTarget)
        const sheet = opened(window.modals.renameSheet)
        const content = findChild(sheet.contentItem, "renameSpeakerContent")
        verify(content)
        savedSpy.target = content
        return content
    }

    function typeText(text) {
        for (const character of text)
            keyClick(character)
    }

    function test_renameFieldStartsFromTheLabel_data() {
        return [
            { tag: "numbered speaker", label: "Speaker 2", field: "" },
            { tag: "upper case", label: "SPEAKER 2", field: "" },
            { tag: "no space after the word", label: "Speakers", field: "Speakers" },
            { tag: "a name", label: "Ana", field: "Ana" },
        ]
    }

    function test_renameFieldStartsFromTheLabel(data) {
        const window = makeWindow()
        const content = openRename(window, data.label)
        compare(findChild(content, "renameTitle").text, "Rename " + data.label)
        compare(findChild(content, "renameField").text, data.field)
        compare(findChild(content, "renameField").placeholderText.indexOf("e.g. "), 0)
        compare(findChild(content, "renameClearButton").visible, data.field !== "")
        compare(content.width, 360)
        const sheet = window.modals.renameSheet
        // Centred on the window.
        const origin = sheet.contentItem.mapToItem(testCase, 0, 0)
        fuzzyCompare(origin.x + sheet.width / 2, testCase.width / 2, 1)
        fuzzyCompare(origin.y + sheet.height / 2, testCase.height / 2, 1)
    }

    function test_anyCloseLeavesNoTarget_data() {
        return [
            { tag: "Cancel", close: (sheet, content) => clickButton(sheet, "renameCancelButton"), saved: null },
            { tag: "Escape", close: (sheet, content) => keyClick(Qt.Key_Escape), saved: null },
            { tag: "click outside", close: (sheet, content) => clickOutside(sheet), saved: null },
            { tag: "Save", close: (sheet, content) => clickButton(sheet, "renameSaveButton"), saved: "Ana" },
            { tag: "Return", close: (sheet, content) => keyClick(Qt.Key_Return), saved: "Ana" },
            { tag: "Clear name", close: (sheet, content) => clickButton(sheet, "renameClearButton"), saved: "" },
        ]
    }

    function test_anyCloseLeavesNoTarget(data) {
        const window = makeWindow()
        const content = openRename(window, "Ana")
        const sheet = window.modals.renameSheet
        data.close(sheet, content)
        compare(AppState.library.hasRenameTarget, false)
        closed(sheet)
        compare(savedSpy.count, data.saved === null ? 0 : 1)
        if (data.saved !== null)
            compare(savedSpy.signalArguments[0][0], data.saved)
    }

    // The sheet hands the text over as typed; the library trims it when it
    // stores the name.
    function test_saveHandsSpacesOverUnchanged() {
        const window = makeWindow()
        const content = openRename(window, "Speaker 2")
        const field = findChild(content, "renameField")
        tryVerify(() => field.activeFocus, 2000, "the field has the focus")
        typeText("  Ana Lopez  ")
        compare(content.draftName, "  Ana Lopez  ")
        clickButton(window.modals.renameSheet, "renameSaveButton")
        compare(savedSpy.count, 1)
        compare(savedSpy.signalArguments[0][0], "  Ana Lopez  ")
        compare(AppState.library.hasRenameTarget, false)
        verify(AppState.library.learnedSpeakers.some(speaker => speaker.name === "Ana Lopez"),
            JSON.stringify(AppState.library.learnedSpeakers))
    }

    function test_clearNameFollowsTheField() {
        const window = makeWindow()
        const content = openRename(window, "Ana")
        const field = findChild(content, "renameField")
        const clear = findChild(content, "renameClearButton")
        tryVerify(() => field.activeFocus, 2000, "the field has the focus")
        verify(clear.visible)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        verify(clear.visible)
        keyClick(Qt.Key_Backspace)
        compare(content.draftName, "")
        verify(!clear.visible, "an empty field hides Clear name at once")
        typeText("x")
        verify(clear.visible)
        // Save with an empty field is a clear too.
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Return)
        compare(savedSpy.signalArguments[0][0], "")
    }

    // Made anew each time: an abandoned edit does not come back.
    function test_reopeningStartsAfresh() {
        const window = makeWindow()
        let content = openRename(window, "Ana")
        tryVerify(() => findChild(content, "renameField").activeFocus, 2000)
        typeText("bel")
        compare(content.draftName, "Anabel")
        keyClick(Qt.Key_Escape)
        closed(window.modals.renameSheet)
        content = openRename(window, "Ana")
        compare(findChild(content, "renameField").text, "Ana")
    }

    // The learned names holding what is typed are offered; choosing one
    // puts it in the field, and Return saves it.
    function test_theSheetOffersLearnedNamesMatchingWhatIsTyped() {
        sheetSupport.setLearnedSpeakers([{ name: "Joanna Marx", count: 9, hoursAgo: 1 },
                                         { name: "Ana Ruiz", count: 5, hoursAgo: 2 },
                                         { name: "Mark Obi", count: 2, hoursAgo: 3 }])
        const window = makeWindow()
        const content = openRename(window, "Speaker 2")
        const field = findChild(content, "renameField")
        tryVerify(() => field.activeFocus, 2000)
        const offered = () => {
            const names = []
            const walk = (node) => {
                for (let i = 0; i < node.children.length; ++i) {
                    const child = node.children[i]
                    if (child.objectName === "renameSuggestion" && child.visible)
                        names.push(child.text)
                    walk(child)
                }
            }
            walk(findChild(content, "renameSuggestions"))
            return names
        }
        compare(offered(), ["Joanna Marx", "Ana Ruiz", "Mark Obi"], "the most used while nothing is typed")
        typeText("an")
        tryCompare(findChild(content, "renameSuggestions"), "visible", true)
        compare(offered(), ["Ana Ruiz", "Joanna Marx"])
        typeText("x")
        verify(!findChild(content, "renameSuggestions").visible, "nothing holds \u201Canx\u201D")
        keyClick(Qt.Key_Backspace)
        let ana = null
        tryVerify(() => {
            ana = findChild(content, "renameSuggestion")
            return ana !== null && ana.text === "Ana Ruiz" && ana.width > 0
        })
        frames.rendered(content)
        mouseClick(ana)
        compare(field.text, "Ana Ruiz")
        verify(field.activeFocus, "the field keeps the keys")
        keyClick(Qt.Key_Return)
        compare(savedSpy.count, 1)
        compare(savedSpy.signalArguments[0][0], "Ana Ruiz")
        sheetSupport.setLearnedSpeakers([])
    }

    function test_renameTextsFollowTheZoomButNotTheWidth() {
        const window = makeWindow()
        window.windowState.zoomLevel = 1.5
        const content = openRename(window, "Ana")
        fuzzyCompare(VondrelFonts.designSize(findChild(content, "renameTitle").font), 17 * 1.5, 1e-6)
        fuzzyCompare(VondrelFonts.designSize(findChild(content, "renameHint").font), 12 * 1.5, 1e-6)
        verify(findChild(content, "renameHint").font.italic)
        fuzzyCompare(VondrelFonts.designSize(findChild(content, "renameField").font), 14 * 1.5, 1e-6)
        compare(content.width, 360)
        compare(window.modals.renameSheet.width, 360)
    }

    // ---- Flag sheets --------------------------------------------------------------

    function test_flagSheetsOpenAndWriteTheirFlagBack_data() {
        return [
            { tag: "MCP", flag: "showMCPConfig", sheet: "mcpConfigSheet" },
            { tag: "settings", flag: "showSettings", sheet: "settingsSheet", width: 680, height: 560 },
            { tag: "recipes", flag: "showRecipeSheet", sheet: "recipeSheet" },
            { tag: "speakers", flag: "showSpeakerManager", sheet: "speakerManagerSheet" },
        ]
    }

    function test_flagSheetsOpenAndWriteTheirFlagBack(data) {
        const window = makeWindow()
        const sheet = window.modals[data.sheet]
        verify(!sheet.visible)
        AppState.sheets[data.flag] = true
        opened(sheet)
        if (data.width !== undefined)
            compare([sheet.width, sheet.height], [data.width, data.height])
        keyClick(Qt.Key_Escape)
        compare(AppState.sheets[data.flag], false)
        closed(sheet)
        // And the flag alone closes it.
        AppState.sheets[data.flag] = true
        opened(sheet)
        AppState.sheets[data.flag] = false
        closed(sheet)
    }

    function test_settingsSheetClampedToTheWindow() {
        const host = testCase.Window.window
        const size = [host.width, host.height]
        host.width = 600
        host.height = 500
        try {
            const window = makeWindow()
            AppState.sheets.showSettings = true
            const sheet = opened(window.modals.settingsSheet)
            compare([sheet.width, sheet.height], [560, 460])
        } finally {
            host.width = size[0]
            host.height = size[1]
        }
    }

    // ---- Alerts -----------------------------------------------------------------

    function test_headsUpShowsTheMessageLiterally() {
        const window = makeWindow()
        const alert = window.modals.headsUpAlert
        AppState.sheets.alertMessage = "<b>a</b> & b"
        opened(alert)
        compare(findChild(alert.contentItem, "alertTitle").text, "Heads up")
        const message = findChild(alert.contentItem, "alertMessage")
        compare(message.text, "<b>a</b> & b")
        compare(message.textFormat, Text.PlainText)
        compare(message.font.bold, false)
        compare(findChild(alert.contentItem, "alertCancelButton").visible, false)
        compare(findChild(alert.contentItem, "alertAcceptButton").text, "OK")
        clickButton(alert, "alertAcceptButton")
        compare(AppState.sheets.alertMessage, "")
        closed(alert)
    }

    // Something done is not announced as a problem.
    function test_aNoticeIsTitledAsDone() {
        const window = makeWindow()
        const alert = window.modals.headsUpAlert
        sheetSupport.showNotice("Exported to notes.md")
        opened(alert)
        const title = findChild(alert.contentItem, "alertTitle")
        compare(title.text, "Done")
        compare(findChild(alert.contentItem, "alertMessage").text, "Exported to notes.md")
        AppState.sheets.alertMessage = "Exported to notes.md"
        compare(title.text, "Heads up", "the same words as a problem")
        sheetSupport.showNotice("Exported PDF to notes.pdf")
        compare(title.text, "Done")
        clickButton(alert, "alertAcceptButton")
        compare(AppState.sheets.alertMessage, "")
        closed(alert)
        AppState.sheets.alertMessage = "Export failed: disk full"
        opened(alert)
        compare(title.text, "Heads up")
    }

    function test_headsUpWrapsALongMessageWithinItsWidth() {
        const window = makeWindow()
        const alert = window.modals.headsUpAlert
        AppState.sheets.alertMessage = "The recording could not be saved because the disk is full. ".repeat(5)
        opened(alert)
        const message = findChild(alert.contentItem, "alertMessage")
        verify(alert.width <= 400)
        verify(message.lineCount > 2, String(message.lineCount))
        verify(message.contentWidth <= message.width)
        // A new message while it shows replaces the text in place.
        AppState.sheets.alertMessage = "Another one."
        compare(message.text, "Another one.")
        verify(alert.opened)
    }

    function test_headsUpDismissalsClearTheMessage_data() {
        return [
            { tag: "Escape", close: alert => keyClick(Qt.Key_Escape) },
            { tag: "click outside", close: alert => clickOutside(alert) },
            { tag: "Return", close: alert => keyClick(Qt.Key_Return) },
        ]
    }

    function test_headsUpDismissalsClearTheMessage(data) {
        const window = makeWindow()
        const alert = window.modals.headsUpAlert
        AppState.sheets.alertMessage = "Saved."
        opened(alert)
        data.close(alert)
        compare(AppState.sheets.alertMessage, "")
        closed(alert)
    }

    // An alert stands over an open sheet and closes first.
    function test_alertOverASheet() {
        const window = makeWindow()
        AppState.sheets.showSettings = true
        const sheet = opened(window.modals.settingsSheet)
        AppState.sheets.alertMessage = "Settings could not be read."
        const alert = opened(window.modals.headsUpAlert)
        verify(alert.z > sheet.z)
        keyClick(Qt.Key_Escape)
        compare(AppState.sheets.alertMessage, "")
        verify(AppState.sheets.showSettings, "the sheet stays")
        closed(alert)
        verify(sheet.opened)
    }

    // ---- Delete Recording -------------------------------------------------------

    function askToDelete(window, id) {
        window.windowState.deleteTargetID = id
        const alert = opened(window.modals.deleteRecordingAlert)
        compare(findChild(alert.contentItem, "alertTitle").text, "Delete Recording")
        // It names what goes.
        compare(findChild(alert.contentItem, "alertMessage").text, "This will permanently delete \u201C"
            + AppState.library.recordingTitle(id) + "\u201D: the recording, transcript, notes, and audio file. This action cannot be undone.")
        return alert
    }

    function test_deleteConfirmed_data() {
        return [
            { tag: "the open page's recording", target: "open", pageAfter: "" },
            { tag: "another recording", target: "other", pageAfter: "open" },
        ]
    }

    function test_deleteConfirmed(data) {
        const window = makeWindow()
        const ids = { open: recordings.addRecording("Standup", true), other: recordings.addRecording("Retro", true) }
        window.windowState.detailRecordingID = ids.open
        window.windowState.showTranscriptPanel = true
        const target = ids[data.target]
        verify(recordings.isListed(target) && recordings.hasFile(target))
        const alert = askToDelete(window, target)
        clickButton(alert, "alertAcceptButton")
        verify(!recordings.isListed(target), "the entry is gone")
        verify(!recordings.hasFile(target), "the file is gone")
        const kept = data.target === "open" ? ids.other : ids.open
        verify(recordings.isListed(kept) && recordings.hasFile(kept), "the other recording stays")
        compare(window.windowState.detailRecordingID, data.pageAfter === "" ? "" : ids[data.pageAfter])
        compare(window.windowState.showTranscriptPanel, data.pageAfter !== "")
        compare(window.windowState.deleteTargetID, "")
        closed(alert)
        compare(AppState.sheets.alertMessage, "")
    }

    function test_deleteNotConfirmed_data() {
        return [
            { tag: "Cancel", close: alert => clickButton(alert, "alertCancelButton") },
            { tag: "Escape", close: alert => keyClick(Qt.Key_Escape) },
            { tag: "click outside", close: alert => clickOutside(alert) },
            // The focus is on Cancel: Return does not delete.
            { tag: "Return", close: alert => keyClick(Qt.Key_Return) },
        ]
    }

    function test_deleteNotConfirmed(data) {
        const window = makeWindow()
        const id = recordings.addRecording("Standup", true)
        window.windowState.detailRecordingID = id
        const alert = askToDelete(window, id)
        data.close(alert)
        compare(window.windowState.deleteTargetID, "")
        closed(alert)
        verify(recordings.isListed(id) && recordings.hasFile(id))
        compare(window.windowState.detailRecordingID, id)
        // Asked again, it asks again.
        askToDelete(window, id)
    }

    function test_deleteButtonsCancelThenDelete() {
        const window = makeWindow()
        const alert = askToDelete(window, recordings.addRecording("Standup", true))
        const cancel = findChild(alert.contentItem, "alertCancelButton")
        const remove = findChild(alert.contentItem, "alertAcceptButton")
        compare([cancel.text, remove.text], ["Cancel", "Delete"])
        verify(cancel.mapToItem(alert.contentItem, 0, 0).x < remove.mapToItem(alert.contentItem, 0, 0).x)
        verify(Qt.colorEqual(remove.color, VondrelColors.tomato))
    }

    // Its file is still being written: nothing goes, the page stays, and the
    // library's alert says why.
    function test_deleteOfTheRecordingInProgressIsRefused() {
        const window = makeWindow()
        const id = recordings.addRecording("Standup", true)
        window.windowState.detailRecordingID = id
        recordings.setBeingRecorded(id)
        const alert = askToDelete(window, id)
        clickButton(alert, "alertAcceptButton")
        verify(recordings.isListed(id) && recordings.hasFile(id))
        compare(window.windowState.detailRecordingID, id)
        compare(window.windowState.deleteTargetID, "")
        compare(AppState.sheets.alertMessage,
            "\u201CStandup\u201D is still being recorded or transcribed. Delete it once it is finished.")
        closed(alert)
        opened(window.modals.headsUpAlert)
    }

    // ---- Gallery ------------------------------------------------------------------

    function test_gallery_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }

    function test_gallery(data) {
        const window = makeWindow(data.scheme)
        openRename(window, "Speaker 2")
        frames.rendered(window)
        verify(gallery.save(window, "rename-speaker-sheet-" + data.tag))
        AppState.library.clearRenameTarget()
        closed(window.modals.renameSheet)

        AppState.sheets.alertMessage = "The calendar could not be read: the file calendars/work.ics is not an iCalendar file."
        opened(window.modals.headsUpAlert)
        frames.rendered(window)
        verify(gallery.save(window, "heads-up-alert-" + data.tag))
        AppState.sheets.alertMessage = ""
        closed(window.modals.headsUpAlert)

        askToDelete(window, recordings.addRecording("Standup", true))
        frames.rendered(window)
        verify(gallery.save(window, "delete-recording-alert-" + data.tag))
        window.windowState.deleteTargetID = ""
    }
}
