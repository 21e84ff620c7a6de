import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The home screen's library list on the program's state: which row is the
// live card, what a card shows, what a click and a right click do, and the
// card menu's folder, rename and delete actions.
TestCase {
    id: testCase
    name: "RecordingsList"
    when: windowShown
    visible: true
    width: 1200
    height: 900

    // The list beside the detail column it opens pages in, under the window's modals.
    Component {
        id: windowComponent
        Rectangle {
            property alias list: list
            property alias detail: detail
            property alias modals: modals
            property alias windowState: shownState
            property alias theme: shownTheme
            width: testCase.width
            height: testCase.height
            color: shownTheme.background
            MainWindowState { id: shownState }
            VondrelTheme { id: shownTheme }
            RecordingsList {
                id: list
                x: 40
                y: 30
                width: 520
                windowState: shownState
                theme: shownTheme
            }
            DetailColumn {
                id: detail
                x: 600
                width: 600
                height: parent.height
                windowState: shownState
                theme: shownTheme
            }
            MainWindowModals {
                id: modals
                anchors.fill: parent
                windowState: shownState
                theme: shownTheme
            }
        }
    }

    Component {
        id: liveViewComponent
        Rectangle {
            objectName: "testLiveView"
            implicitHeight: 120
            color: "transparent"
        }
    }

    SignalSpy { id: savedSpy; target: AppState.library; signalName: "librarySaved" }

    property var folderIDs: []

    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        savedSpy.clear()
    }

    function cleanup() {
        clocks.unpin()
        AppState.minuteTick()
        cards.reset()
        layouts.announceRecording(false)
        recordings.reset()
        for (const id of folderIDs)
            AppState.library.deleteFolder(id)
        folderIDs = []
        AppState.sheets.alertMessage = ""
    }

    function makeWindow(scheme) {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        if (scheme !== undefined)
            window.theme.scheme = scheme
        return window
    }

    function makeFolder(name) {
        AppState.library.createFolder(name, "folder", "violet")
        const folder = AppState.library.folders.find(f => f.name === name)
        verify(folder, name)
        folderIDs = folderIDs.concat([folder.id])
        return folder.id
    }

    // The shown rows of one kind ("recordingCard" or "liveRecordingCard") in list order.
    function rows(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name && child.visible)
                found.push(child)
            found = found.concat(rows(child, name))
        }
        return found
    }

    function rowOf(list, name, id) {
        return rows(list, name).find(row => row.recordingID === id || (row.cardContent && row.cardContent.recordingID === id))
    }

    function cardOf(list, id) {
        const card = rowOf(list, "recordingCard", id)
        verify(card, "a card for " + id)
        return card
    }

    function listedIDs(list) {
        return rows(list, "recordingCard").map(card => card.cardContent.recordingID)
            .concat(rows(list, "liveRecordingCard").map(card => card.recordingID))
    }

    function opened(popup) {
        tryCompare(popup, "opened", true)
        return popup
    }

    function openMenu(window, id) {
        const card = cardOf(window.list, id)
        frames.rendered(card)
        mouseClick(card, 60, 30, Qt.RightButton)
        const menu = opened(window.list.contextMenu)
        compare(menu.recordingID, id)
        // Laid out, so that a click lands on the item meant.
        frames.rendered(menu.contentItem)
        return menu
    }

    function menuItem(menu, name) {
        const item = findChild(menu.contentItem, name) || findChild(menu, name)
        verify(item, name)
        return item
    }

    // ---- List -----------------------------------------------------------------------

    // The live row is the recording in progress, not the selection.
    function test_liveCard_data() {
        return [
            { tag: "recording one, another selected", isRecording: true, inProgress: "a", active: "b", live: ["a"] },
            { tag: "recording the selected one", isRecording: true, inProgress: "a", active: "a", live: ["a"] },
            { tag: "not recording", isRecording: false, inProgress: "", active: "a", live: [] },
            { tag: "recording another, unlisted one", isRecording: true, inProgress: "x", active: "a", live: [] },
        ]
    }

    function test_liveCard(data) {
        const window = makeWindow()
        const ids = { a: recordings.addRecording("Standup", false), b: recordings.addRecording("Retro", false),
            x: "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "": "" }
        AppState.library.activeRecordingID = ids[data.active]
        recordings.setBeingRecorded(ids[data.inProgress])
        layouts.announceRecording(data.isRecording)
        const live = rows(window.list, "liveRecordingCard").map(card => card.recordingID)
        compare(live, data.live.map(key => ids[key]))
        for (const key of ["a", "b"]) {
            if (data.live.indexOf(key) < 0)
                verify(cardOf(window.list, ids[key]))
        }
        // The order stays: the newest entry, b, first.
        const listed = listedIDs(window.list)
        verify(listed.indexOf(ids.b) >= 0 && listed.indexOf(ids.a) >= 0)
        const order = rows(window.list, "recordingCard").concat(rows(window.list, "liveRecordingCard"))
            .sort((p, q) => p.mapToItem(window.list, 0, 0).y - q.mapToItem(window.list, 0, 0).y)
            .map(row => row.recordingID || row.cardContent.recordingID)
        verify(order.indexOf(ids.b) < order.indexOf(ids.a), "library order")
    }

    function test_liveCardShowsTheRunningTimeAndIsNotClickable() {
        const window = makeWindow()
        const id = recordings.addRecording("Standup", false)
        AppState.library.activeRecordingID = id
        layouts.announceRecording(true)
        const live = rowOf(window.list, "liveRecordingCard", id)
        verify(live)
        compare(findChild(live, "liveElapsed").text,
            MainWindowRules.elapsedTimeLabel(AppState.recording.recordingElapsedSeconds))
        compare(findChild(live, "cardTitle").text, "Standup")
        mouseClick(live)
        mouseClick(live, 40, 40, Qt.RightButton)
        compare(window.windowState.detailRecordingID, "")
        verify(!window.list.contextMenu.visible)

        // The live view, once given, takes the content's place.
        window.list.liveRecordingView = liveViewComponent
        const view = findChild(live, "testLiveView")
        verify(view && view.visible)
        verify(!findChild(live, "liveElapsed").visible)
        compare(live.height, 120)

        // When the recording stops, the row is a card again.
        layouts.announceRecording(false)
        verify(cardOf(window.list, id))
        compare(rows(window.list, "liveRecordingCard").length, 0)
    }

    function test_clickOpensThePageWithAnAnimation() {
        const window = makeWindow()
        const id = recordings.addRecording("Standup", false)
        recordings.addRecording("Retro", false)
        const before = listedIDs(window.list)
        const meeting = findChild(window.detail, "meetingColumn")
        compare(meeting.opacity, 0)
        mouseClick(cardOf(window.list, id))
        compare(window.windowState.detailRecordingID, id)
        // The page fades in rather than appearing at once.
        verify(meeting.opacity < 1, "the page is still coming in")
        tryCompare(meeting, "opacity", 1)
        compare(listedIDs(window.list), before)
        verify(!window.list.contextMenu.visible)
    }

    function test_rightClickOpensTheMenuNotThePage() {
        const window = makeWindow()
        const id = recordings.addRecording("Standup", false)
        const menu = openMenu(window, id)
        compare(window.windowState.detailRecordingID, "")
        menu.close()
    }

    function test_filterChoosesTheCards_data() {
        return [
            { tag: "all", filter: "all", shown: ["call", "memo", "phone", "upload"] },
            { tag: "calls", filter: "calls", shown: ["call"] },
            { tag: "memos", filter: "memos", shown: ["memo", "upload"] },
            { tag: "folder", filter: "folder", shown: ["phone"] },
            { tag: "empty folder", filter: "emptyFolder", shown: [] },
        ]
    }

    function test_filterChoosesTheCards(data) {
        const window = makeWindow()
        const sources = { call: "macSystem", memo: "iosMic", phone: "iosPhoneCall", upload: "upload" }
        const ids = {}
        for (const key in sources) {
            ids[key] = recordings.addRecording(key, false)
            cards.setSource(ids[key], sources[key])
        }
        const folder = makeFolder("Calls to keep")
        const empty = makeFolder("Nothing here")
        AppState.library.assignRecording(ids.phone, folder)
        const countBefore = window.list.count
        window.windowState.sidebarFilterValue = data.filter === "folder" ? folder : data.filter === "emptyFolder" ? empty : ""
        window.windowState.sidebarFilter = data.filter === "emptyFolder" ? "folder" : data.filter
        const listed = listedIDs(window.list)
        for (const key in ids)
            compare(listed.indexOf(ids[key]) >= 0, data.shown.indexOf(key) >= 0, key)
        if (data.filter === "folder" || data.filter === "emptyFolder")
            compare(window.list.count, data.shown.length)
        else
            verify(window.list.count <= countBefore)
        compare(window.list.count, listed.length)
    }

    // Only the library changes its rows.
    function test_QMLCannotWriteTheRecordingsRows() {
        const window = makeWindow()
        recordings.addRecording("Standup", false)
        const rows = AppState.library.allRecordings
        const count = rows.count
        const written = "7C9E6679-7425-40DE-944B-E07FC1F90AE7"
        try {
            rows.items = [{ id: written, title: "Written from QML", source: "macSystem" }]
        } catch (error) {
        }
        compare(rows.count, count)
        verify(!recordings.isListed(written))
        compare(rowOf(window.list, "recordingCard", written), undefined)
        compare(window.list.count, count)
    }

    // ---- Card -----------------------------------------------------------------------

    function test_sourceGivesWordAndShadow_data() {
        return [
            { tag: "system audio", source: "macSystem", word: "Call", shadow: VondrelColors.tomato },
            { tag: "microphone", source: "iosMic", word: "Memo", shadow: VondrelColors.violet },
            { tag: "phone call", source: "iosPhoneCall", word: "Memo", shadow: VondrelColors.mint },
            { tag: "import", source: "upload", word: "Memo", shadow: VondrelColors.mustard },
        ]
    }

    function test_sourceGivesWordAndShadow(data) {
        const window = makeWindow()
        const id = recordings.addRecording("Standup", false)
        cards.setSource(id, data.source)
        const card = cardOf(window.list, id)
        verify(Qt.colorEqual(card.shadowColor, data.shadow))
        verify(Qt.colorEqual(findChild(card, "shadow").color, data.shadow))
        compare(findChild(card, "cardSourcePill").label, data.word)
    }

    function test_statusLine_data() {
        return [
            { tag: "nothing runs", transcribing: "", summarizing: "", active: "", text: ["", ""] },
            { tag: "transcribing the first", transcribing: "a", summarizing: "", active: "", text: ["Transcribing\u2026", ""] },
            { tag: "transcribing beats the summary", transcribing: "a", summarizing: "a", active: "a",
              text: ["Transcribing\u2026", ""] },
            { tag: "summary of the active one", transcribing: "", summarizing: "b", active: "b",
              text: ["", "Generating summary\u2026"] },
            { tag: "summary of one, the other active", transcribing: "", summarizing: "b", active: "a",
              text: ["", "Generating summary\u2026"] },
            { tag: "a summary with nothing active", transcribing: "", summarizing: "a", active: "",
              text: ["Generating summary\u2026", ""] },
            { tag: "transcribing one, summarising the other", transcribing: "a", summarizing: "b", active: "a",
              text: ["Transcribing\u2026", "Generating summary\u2026"] },
        ]
    }

    function test_statusLine(data) {
        const window = makeWindow()
        const ids = { a: recordings.addRecording("Standup", false), b: recordings.addRecording("Retro", false), "": "" }
        recordings.setTranscribing(ids[data.transcribing])
        cards.setSummarizing(ids[data.summarizing])
        AppState.library.activeRecordingID = ids[data.active]
        for (const [index, key] of ["a", "b"].entries()) {
            const card = cardOf(window.list, ids[key])
            compare(findChild(card, "cardStatusLine").visible, data.text[index] !== "", key)
            if (data.text[index] !== "")
                compare(findChild(card, "cardStatusText").text, data.text[index], key)
        }
    }

    function test_aFailedTranscriptionIsToldOnItsCard() {
        const window = makeWindow()
        const failed = recordings.addRecording("Standup", false)
        const fine = recordings.addRecording("Retro", false)
        recordings.setTranscriptionFailure(failed, "Model not found.")
        const line = findChild(cardOf(window.list, failed), "cardFailureLine")
        verify(line.visible)
        compare(line.text, "Transcription failed: Model not found.")
        verify(!findChild(cardOf(window.list, fine), "cardFailureLine").visible)

        // While it is transcribed again, the status line says so instead.
        recordings.setTranscribing(failed)
        verify(!line.visible)
        verify(findChild(cardOf(window.list, failed), "cardStatusLine").visible)
    }

    function test_aLongTitleStaysOnOneLine() {
        const window = makeWindow()
        const brief = recordings.addRecording("Standup", false)
        const lengthy = recordings.addRecording("Quarterly planning with the design, research and platform teams, "
            + "and the budget after lunch, then the offsite", false)
        const shortTitle = findChild(cardOf(window.list, brief), "cardTitle")
        const longTitle = findChild(cardOf(window.list, lengthy), "cardTitle")
        compare(longTitle.lineCount, 1)
        verify(longTitle.truncated)
        compare(longTitle.height, shortTitle.height)
        verify(!shortTitle.truncated)
    }

    function test_shimmerPassesOnTheRenamedCard() {
        const window = makeWindow()
        const renamed = recordings.addRecording("Recording 9:41 AM", false)
        const other = recordings.addRecording("Retro", false)
        const shimmerOf = id => findChild(cardOf(window.list, id), "cardTitleShimmer")
        verify(!shimmerOf(renamed).isPassing)
        cards.setRenaming(renamed)
        verify(shimmerOf(renamed).isPassing)
        verify(!shimmerOf(other).isPassing)
        cards.setRenaming("")
        verify(!shimmerOf(renamed).visible)
    }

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

    // ---- Days --------------------------------------------------------------------------

    // Meetings of several days, added oldest first (the newest is listed
    // first), with their local start times; "now" is Tuesday, 29 December
    // 2026, 9:30. Returns their ids, newest first.
    function addMeetingsOfSeveralDays() {
        clocks.pinLocal(2026, 12, 29, 9, 30)
        AppState.minuteTick()
        const meetings = [["Kick-off", new Date(2025, 11, 30, 15, 0)], ["Planning", new Date(2026, 11, 20, 10, 0)],
            ["Retro", new Date(2026, 11, 26, 16, 0)], ["Standup", new Date(2026, 11, 28, 9, 0)],
            ["Design review", new Date(2026, 11, 29, 8, 0)], ["Weekly sync", new Date(2026, 11, 29, 9, 0)]]
        let ids = []
        for (const [title, date] of meetings) {
            const id = recordings.addRecording(title, false)
            recordings.setDate(id, date)
            ids.unshift(id)
        }
        return ids
    }

    function sectionTexts(list) {
        return rows(list, "daySectionHeader")
            .sort((p, q) => p.mapToItem(list, 0, 0).y - q.mapToItem(list, 0, 0).y)
            .map(header => header.text)
    }

    // The sections follow a change of the rows once the list has taken it in.
    function compareSections(list, expected) {
        tryVerify(() => JSON.stringify(sectionTexts(list)) === JSON.stringify(expected),
            5000, JSON.stringify(sectionTexts(list)))
    }

    function cardTimes(list, ids) {
        return ids.map(id => findChild(cardOf(list, id), "cardRelativeTime").text)
    }

    function test_cardsTellTheirDayAndTheListHasDaySections() {
        const ids = addMeetingsOfSeveralDays()
        const window = makeWindow()
        tryCompare(window.list, "count", 6)
        compareSections(window.list, ["Today", "Yesterday", "Saturday", "Dec 20", "Dec 30, 2025"])
        // The stored clock time stays; the day is put before it on every
        // day but today.
        compare(cardTimes(window.list, ids), ["9:41 AM", "9:41 AM", "Yesterday, 9:41 AM", "Saturday, 9:41 AM",
            "Dec 20, 9:41 AM", "Dec 30, 2025, 9:41 AM"])
        // A day's header stands above its first card only, and above it.
        const header = rows(window.list, "daySectionHeader").find(h => h.text === "Yesterday")
        verify(header.mapToItem(window.list, 0, 0).y + header.height
            <= cardOf(window.list, ids[2]).mapToItem(window.list, 0, 0).y)

        // After midnight the same list tells the days again.
        clocks.pinLocal(2026, 12, 30, 0, 1)
        AppState.minuteTick()
        tryCompare(findChild(cardOf(window.list, ids[0]), "cardRelativeTime"), "text", "Yesterday, 9:41 AM")
        compareSections(window.list, ["Yesterday", "Monday", "Saturday", "Dec 20", "Dec 30, 2025"])

        // A day whose only meeting goes loses its header; a new meeting of
        // today opens a section of its own.
        AppState.library.deleteRecording(ids[2])
        tryCompare(window.list, "count", 5)
        compareSections(window.list, ["Yesterday", "Saturday", "Dec 20", "Dec 30, 2025"])
        const newest = recordings.addRecording("Late call", false)
        recordings.setDate(newest, new Date(2026, 11, 30, 0, 0))
        tryCompare(window.list, "count", 6)
        compareSections(window.list, ["Today", "Yesterday", "Saturday", "Dec 20", "Dec 30, 2025"])
    }

    // ---- Gallery --------------------------------------------------------------------

    function test_gallery_data() {
        return [ { tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark } ]
    }

    function test_gallery(data) {
        const window = makeWindow(data.scheme)
        const sources = [["Upload: customer interview", "upload"], ["Phone call with Ana", "iosPhoneCall"],
            ["Voice memo: roadmap", "iosMic"], ["Design review", "macSystem"], ["Weekly sync", "macSystem"]]
        const ids = sources.map(([title, source]) => {
            const id = recordings.addRecording(title, false)
            cards.setSource(id, source)
            return id
        })
        // The newest, "Weekly sync", is being recorded; the design review is
        // transcribed; the memo is the active one, being summarised.
        recordings.setTranscribing(ids[3])
        cards.setSummarizing(ids[4])
        AppState.library.activeRecordingID = ids[4]
        layouts.announceRecording(true)
        frames.rendered(window.list)
        verify(gallery.save(window.list, "recordings-list-" + data.tag))

        layouts.announceRecording(false)
        AppState.library.activeRecordingID = ids[2]
        makeFolder("Clients")
        const menu = openMenu(window, ids[3])
        frames.rendered(window)
        verify(gallery.save(window, "recordings-card-menu-" + data.tag))
        menu.close()
    }

    function test_galleryOfDays_data() {
        return [ { tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark } ]
    }

    function test_galleryOfDays(data) {
        addMeetingsOfSeveralDays()
        const window = makeWindow(data.scheme)
        tryCompare(window.list, "count", 6)
        frames.rendered(window.list)
        verify(gallery.save(window.list, "recordings-list-days-" + data.tag))
    }
}
