import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// Which row is the live card, what a card shows, what a click and a right
// click do, the day every card tells and the list's day sections.
RecordingsListCase {
    name: "RecordingsList"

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
