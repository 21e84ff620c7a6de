import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The card menu's folder, rename and delete actions.
RecordingsListCase {
    name: "RecordingsListMenu"

    // ---- Menu -----------------------------------------------------------------------

    function test_noFoldersNoSubmenu() {
        const window = makeWindow()
        compare(AppState.library.folders.length, 0)
        const id = recordings.addRecording("Standup", false)
        const menu = openMenu(window, id)
        compare(menu.menuAt(0), null)
        verify(!findChild(menu.contentItem, "cardMenuMoveToFolder"))
        verify(menuItem(menu, "cardMenuRename").visible)
        verify(menuItem(menu, "cardMenuDelete").visible)
        menu.close()
    }

    function test_moveToFolder_data() {
        return [
            { tag: "into a folder", before: "", choose: "first", after: "first" },
            { tag: "into the folder it is in", before: "first", choose: "first", after: "first" },
            { tag: "into another folder", before: "first", choose: "second", after: "second" },
            { tag: "out of its folder", before: "first", choose: "remove", after: "" },
        ]
    }

    function test_moveToFolder(data) {
        const window = makeWindow()
        const folders = { first: makeFolder("Clients"), second: makeFolder("Team"), "": "" }
        const id = recordings.addRecording("Standup", false)
        if (data.before !== "")
            AppState.library.assignRecording(id, folders[data.before])
        cards.saveLibrary()
        savedSpy.clear()
        const menu = openMenu(window, id)
        const submenuItem = menuItem(menu, "cardMenuMoveToFolder")
        compare(submenuItem.text, "Move to Folder")
        mouseClick(submenuItem)
        const submenu = opened(submenuItem.subMenu)
        frames.rendered(submenu.contentItem)
        const remove = menuItem(submenu, "cardMenuRemoveFromFolder")
        compare(remove.visible, data.before !== "")
        const names = []
        for (let i = 0; i < submenu.count; ++i) {
            const item = submenu.itemAt(i)
            if (item.objectName === "cardMenuFolder")
                names.push(item.text)
        }
        compare(names, AppState.library.folders.map(f => f.name))
        let chosen = remove
        if (data.choose !== "remove") {
            const name = data.choose === "first" ? "Clients" : "Team"
            for (let i = 0; i < submenu.count; ++i) {
                if (submenu.itemAt(i).text === name)
                    chosen = submenu.itemAt(i)
            }
        }
        mouseClick(chosen)
        tryCompare(savedSpy, "count", 1)
        compare(AppState.library.folderAssignments[id], data.after === "" ? undefined : folders[data.after])
        tryCompare(menu, "visible", false)
    }

    function test_deleteAsksAndCancelKeeps() {
        const window = makeWindow()
        const id = recordings.addRecording("Standup", true)
        const menu = openMenu(window, id)
        const remove = menuItem(menu, "cardMenuDelete")
        verify(remove.enabled)
        mouseClick(remove)
        compare(window.windowState.deleteTargetID, id)
        const alert = opened(window.modals.deleteRecordingAlert)
        compare(findChild(alert.contentItem, "alertTitle").text, "Delete Recording")
        mouseClick(findChild(alert.contentItem, "alertCancelButton"))
        tryCompare(alert, "visible", false)
        verify(recordings.isListed(id) && recordings.hasFile(id))
        verify(cardOf(window.list, id))
    }

    function test_deleteIsDisabledWhileInUse_data() {
        return [
            { tag: "being recorded", use: id => recordings.setBeingRecorded(id) },
            { tag: "being transcribed", use: id => recordings.setTranscribing(id) },
        ]
    }

    function test_deleteIsDisabledWhileInUse(data) {
        const window = makeWindow()
        const id = recordings.addRecording("Standup", true)
        const other = recordings.addRecording("Retro", true)
        data.use(id)
        let menu = openMenu(window, id)
        verify(!menuItem(menu, "cardMenuDelete").enabled)
        menu.close()
        tryCompare(menu, "visible", false)
        menu = openMenu(window, other)
        verify(menuItem(menu, "cardMenuDelete").enabled)
        menu.close()
    }

    function startRename(window, id) {
        const menu = openMenu(window, id)
        mouseClick(menuItem(menu, "cardMenuRename"))
        tryCompare(menu, "visible", false)
        const editor = findChild(cardOf(window.list, id), "cardTitleEditor")
        verify(editor.visible)
        tryCompare(editor, "activeFocus", true)
        return editor
    }

    function typeText(text) {
        for (const character of text)
            keyClick(character)
    }

    function test_rename_data() {
        return [
            { tag: "trimmed", typed: "  Hiring plan  ", key: Qt.Key_Return, title: "Hiring plan", saves: true },
            { tag: "empty", typed: "", key: Qt.Key_Return, title: "Standup", saves: false },
            { tag: "blanks", typed: "   ", key: Qt.Key_Return, title: "Standup", saves: false },
            { tag: "unchanged", typed: "Standup", key: Qt.Key_Return, title: "Standup", saves: false },
            { tag: "escape", typed: "Hiring plan", key: Qt.Key_Escape, title: "Standup", saves: false },
        ]
    }

    function test_rename(data) {
        const window = makeWindow()
        const id = recordings.addRecording("Standup", false)
        cards.saveLibrary()
        savedSpy.clear()
        const editor = startRename(window, id)
        compare(editor.text, "Standup")
        compare(editor.selectedText, "Standup")
        keyClick(Qt.Key_Backspace)
        typeText(data.typed)
        keyClick(data.key)
        verify(!editor.visible)
        const title = findChild(cardOf(window.list, id), "cardTitle")
        tryCompare(title, "text", data.title)
        compare(AppState.library.recordingTitle(id), data.title)
        // What a restart reads.
        compare(cards.titleInLibraryFile(id), data.title)
        compare(savedSpy.count, data.saves ? 1 : 0)
        compare(AppState.processing.renamingRecordingID, "")
    }

    function test_aRenameWhileASuggestionWaitsKeepsTheTypedTitle() {
        const window = makeWindow()
        const id = recordings.addRecording("Recording 9:41 AM", false)
        recordings.addTranscriptTurn(id, "We agreed on the budget.")
        cards.useHeldTitleModel("Budget review")
        cards.suggestTitle(id)
        tryCompare(AppState.processing, "renamingRecordingID", id)
        verify(findChild(cardOf(window.list, id), "cardTitleShimmer").isPassing)
        tryVerify(() => cards.titleRequests() === 1)

        startRename(window, id)
        typeText("Hiring plan")
        keyClick(Qt.Key_Return)
        cards.releaseTitle()
        verify(cards.finishBackgroundWork())
        compare(AppState.processing.renamingRecordingID, "")
        compare(findChild(cardOf(window.list, id), "cardTitle").text, "Hiring plan")
        compare(cards.titleInLibraryFile(id), "Hiring plan")
    }

    function test_aTypedDefaultLikeTitleIsKeptWhenProcessingEnds() {
        const window = makeWindow()
        const id = recordings.addRecording("Recording 9:41 AM", false)
        recordings.addTranscriptTurn(id, "We agreed on the budget.")
        cards.useHeldTitleModel("Budget review")
        cards.releaseTitle()
        startRename(window, id)
        typeText("Recording of the stand-up")
        keyClick(Qt.Key_Return)
        cards.suggestTitle(id)
        verify(cards.finishBackgroundWork())
        compare(cards.titleRequests(), 0)
        compare(findChild(cardOf(window.list, id), "cardTitle").text, "Recording of the stand-up")
        compare(cards.titleInLibraryFile(id), "Recording of the stand-up")
    }
}
