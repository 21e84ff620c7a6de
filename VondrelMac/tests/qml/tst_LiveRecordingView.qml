import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The live recording view on the program's state, as the library list's live
// card shows it: its header, the last lines heard, the insights, and the
// three controls (on the test sound server for the two that end a recording).
TestCase {
    id: testCase
    name: "LiveRecordingView"
    when: windowShown
    visible: true
    width: 720
    height: 900

    // The list the live card sits in, under the window's modals.
    Component {
        id: windowComponent
        Rectangle {
            property alias list: list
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
                x: 30
                y: 30
                width: 640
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
        id: pageComponent
        MeetingPage {
            width: 640
            height: 700
            windowState: MainWindowState {}
            theme: VondrelTheme {}
        }
    }

    Component {
        id: panelModelComponent
        TranscriptPanelModel {
            library: AppState.library
            playback: AppState.playback
        }
    }

    Component {
        id: trayPanelComponent
        MenuBarView { model: AppState.menuBar }
    }

    Component {
        id: loneViewComponent
        LiveRecordingView {
            width: 640
            windowState: MainWindowState {}
            theme: VondrelTheme {}
        }
    }

    SignalSpy { id: removedSpy; target: AppState.library; signalName: "recordingRemoved" }

    readonly property var someLevels: [0.1, 0.4, 0.8, 0.3, 0.6, 0.2, 0.9, 0.5]
    // The summary model before a test took the cloud's; "" when none did.
    property string previousModel: ""
    // The recording startRecording() began; "" for none.
    property string startedID: ""

    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        removedSpy.clear()
    }

    function cleanup() {
        // One left running by a failure would fail the tests after it.
        if (startedID !== "" && AppState.recording.liveRecordingID === startedID) {
            AppState.recording.discardRecording(startedID)
            tryCompare(AppState.recording, "isRecording", false, 15000)
        }
        startedID = ""
        liveViews.reset()
        recorders.showIdle()
        recordings.reset()
        soundServer.releaseSoundServer()
        AppState.sheets.showRecipeSheet = false
        AppState.knowledge.chatInput = ""
        notesSupport.reset()
        chats.holdAnswers(false)
        chats.reset()
        if (previousModel !== "")
            AppState.settings.aiSummaryModel = previousModel
        previousModel = ""
        keyCards.resetKeys()
        AppState.sheets.alertMessage = ""
    }

    // A window whose list shows `title` as the recording in progress, without a capture.
    function makeLiveWindow(title, scheme) {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        if (scheme !== undefined)
            window.theme.scheme = scheme
        const id = recordings.addRecording(title, false)
        AppState.library.activeRecordingID = id
        recorders.showRecording(false, 62 * 60 + 5, someLevels)
        const view = findChild(window.list, "liveRecordingView")
        verify(view, "the live card shows the live view")
        compare(view.recordingID, id)
        return { window: window, view: view, id: id }
    }

    function shown(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name && child.visible)
                found.push(child)
            found = found.concat(shown(child, name))
        }
        return found
    }

    function test_header() {
        const live = makeLiveWindow("Design review")
        compare(findChild(live.view, "liveTitle").text, "Design review")
        // One recording wears one pill: the cards' word, with the source's label as its name.
        const pill = findChild(live.view, "liveSourcePill")
        compare(pill.source, RecordingCardRules.sourceWord("macSystem"))
        compare(pill.Accessible.name, "System Audio")
        compare(findChild(live.view, "liveStarted").text, "Started 9:41 AM")
        compare(findChild(live.view, "liveElapsedTime").text, "62:05")
        verify(findChild(live.view, "liveRecordingDot").visible)
        compare(findChild(live.view, "liveWaveform").levels.length, someLevels.length)
    }

    function test_speakerCount_data() {
        return [
            { tag: "no turns", speakers: [], text: "" },
            { tag: "one speaker", speakers: [0], text: "1 speaker detected" },
            { tag: "0, 1, 0", speakers: [0, 1, 0], text: "2 speakers detected" },
            // Speaker 2 spoke only above the four lines shown.
            { tag: "one above the shown lines", speakers: [2, 0, 1, 0, 1], text: "3 speakers detected" },
        ]
    }
    function test_speakerCount(data) {
        const live = makeLiveWindow("Standup")
        for (let i = 0; i < data.speakers.length; ++i)
            liveViews.addTurn(live.id, data.speakers[i], "line " + i)
        const count = findChild(live.view, "liveSpeakerCount")
        compare(count.visible, data.text !== "")
        compare(findChild(live.view, "liveSpeakerDot").visible, data.text !== "")
        if (data.text !== "")
            compare(count.text, data.text)
    }

    function test_lastFourLinesWithTheNewestEmphasised_data() {
        return [
            { tag: "none", count: 0, shown: [] },
            { tag: "two", count: 2, shown: ["line 0", "line 1"] },
            { tag: "six", count: 6, shown: ["line 2", "line 3", "line 4", "line 5"] },
        ]
    }
    function test_lastFourLinesWithTheNewestEmphasised(data) {
        const live = makeLiveWindow("Standup")
        for (let i = 0; i < data.count; ++i)
            liveViews.addTurn(live.id, i % 2, "line " + i)
        // No turns: no section at all, not an empty one.
        compare(findChild(live.view, "liveTranscript").visible, data.count > 0)
        const rows = shown(live.view, "liveTurnRow")
        compare(rows.map(row => findChild(row, "liveTurnText").text), data.shown)
        for (let i = 0; i < rows.length; ++i) {
            const last = i === rows.length - 1
            verify(Qt.colorEqual(findChild(rows[i], "liveTurnText").color,
                                 last ? live.window.theme.text : live.window.theme.textSecondary), "row " + i)
            verify(Qt.colorEqual(findChild(rows[i], "liveTurnDot").color,
                                 live.window.theme.speakerColor((data.count - rows.length + i) % 2)), "dot " + i)
        }
    }

    function test_insights_data() {
        const three = [
            { icon: "checkmark.circle.fill", category: "Action Item", text: "Send the budget to finance" },
            { icon: "sparkles", category: "Key Point", text: "The launch moves to May" },
            { icon: "questionmark.circle.fill", category: "Question", text: "Who owns the migration?" },
        ]
        return [
            { tag: "none", recording: true, generating: false, suggestions: [], panel: false },
            { tag: "asking, none yet", recording: true, generating: true, suggestions: [], panel: true },
            { tag: "three", recording: true, generating: false, suggestions: three, panel: true },
            { tag: "not recording", recording: false, generating: true, suggestions: three, panel: false },
        ]
    }
    function test_insights(data) {
        // The view alone: the list drops the live card as soon as the recording stops.
        const id = recordings.addRecording("Standup", false)
        if (data.recording)
            recorders.showRecording(false, 30, someLevels)
        liveViews.setSuggestions(data.suggestions)
        liveViews.setGeneratingSuggestions(data.generating)
        const view = createTemporaryObject(loneViewComponent, testCase, { recordingID: id })
        verify(view)
        const slot = findChild(view, "liveInsightsSlot")
        tryCompare(slot, "opacity", data.panel ? 1 : 0)
        compare(slot.visible, data.panel)
        if (!data.panel)
            return
        compare(findChild(view, "liveInsightsSpinner").visible, data.generating)
        compare(findChild(view, "liveInsightsDivider").visible, data.suggestions.length > 0)
        const rows = shown(view, "liveSuggestionRow")
        compare(rows.length, data.suggestions.length)
        const tints = [VondrelColors.tomato, VondrelColors.violet, view.theme.textSecondary]
        for (let i = 0; i < rows.length; ++i) {
            compare(findChild(rows[i], "liveSuggestionCategory").text, data.suggestions[i].category.toUpperCase())
            compare(findChild(rows[i], "liveSuggestionText").text, data.suggestions[i].text)
            compare(findChild(rows[i], "liveSuggestionIcon").name, data.suggestions[i].icon)
            verify(Qt.colorEqual(findChild(rows[i], "liveSuggestionIcon").color, tints[i]), data.suggestions[i].category)
        }
    }

    function test_pauseAndResume() {
        const live = makeLiveWindow("Standup")
        const button = findChild(live.view, "livePauseButton")
        compare([button.text, button.icon.name], ["Pause", "pause.fill"])
        mouseClick(button)
        compare(AppState.recording.isPaused, true)
        compare([button.text, button.icon.name], ["Resume", "play.fill"])
        verify(findChild(live.view, "liveWaveform").isPaused)
        mouseClick(button)
        compare(AppState.recording.isPaused, false)
        compare([button.text, button.icon.name], ["Pause", "pause.fill"])
    }

    function test_cancelNamesWhatItDoes() {
        const live = makeLiveWindow("Standup")
        const cancel = findChild(live.view, "liveCancelButton")
        compare([cancel.text, cancel.icon.name], ["Cancel", "xmark"])
        compare(cancel.ToolTip.text, "Discard this recording")
        const end = findChild(live.view, "liveEndButton")
        compare([end.text, end.icon.name], ["Stop Recording", "stop.fill"])
        verify(Qt.colorEqual(end.color, VondrelColors.tomato))
        // One name for the one action: the menu's item says the same.
        verify(AppState.recording.isRecording)
        compare(end.text, MenuCommands.title("toggleRecording"))
    }

    // A recording on the test sound server's microphone, shown in the list's live card.
    function startRecording() {
        if (!soundServer.takeSoundServer())
            skip("no test sound server (tools/test starts one)")
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        AppState.recording.captureMode = "mic"
        AppState.recording.toggleRecording()
        tryCompare(AppState.recording, "isRecording", true, 15000, AppState.sheets.alertMessage)
        const id = AppState.library.activeRecordingID
        startedID = id
        let view = null
        tryVerify(() => (view = findChild(window.list, "liveRecordingView")) !== null, 5000, "the live view")
        compare(view.recordingID, id)
        return { window: window, view: view, id: id }
    }

    // The window's question after the live card's Cancel, once it shows.
    function askToDiscard(live) {
        const alert = live.window.modals.discardRecordingAlert
        mouseClick(findChild(findChild(live.window.list, "liveRecordingView"), "liveCancelButton"))
        tryCompare(alert, "opened", true)
        return alert
    }

    function alertPart(alert, name) {
        const part = findChild(alert.contentItem, name)
        verify(part, name)
        return part
    }

    // The question names how much goes, in the running time's own form, and
    // offers to keep the recording first.
    function test_cancelAsksHowMuchGoes() {
        const live = makeLiveWindow("Standup")
        recorders.showRecording(false, 48, someLevels)
        const alert = askToDiscard(live)
        compare(alertPart(alert, "alertTitle").text, "Discard this recording (0:48)?")
        compare(alertPart(alert, "alertMessage").text,
            "Its audio and what was transcribed so far are deleted. This action cannot be undone.")
        const keep = alertPart(alert, "alertCancelButton")
        const discard = alertPart(alert, "alertAcceptButton")
        compare([keep.text, discard.text], ["Keep Recording", "Discard"])
        verify(keep.mapToItem(alert.contentItem, 0, 0).x < discard.mapToItem(alert.contentItem, 0, 0).x)
        verify(Qt.colorEqual(discard.color, VondrelColors.tomato))
        verify(keep.activeFocus, "the focus starts on Keep Recording")
        compare(live.window.windowState.discardTargetID, live.id)
        keyClick(Qt.Key_Escape)
        tryCompare(alert, "visible", false)
        compare(live.window.windowState.discardTargetID, "")
        compare(AppState.recording.liveRecordingID, live.id)
    }

    // Only the answer Discard throws the meeting away; until then, and after
    // any other answer, it goes on recording. Each is a keyboard's answer
    // too: Escape, Return on the focused Keep Recording, Tab then Return.
    function test_cancelDiscardsOnlyOnceConfirmed_data() {
        return [
            { tag: "Escape", answer: alert => keyClick(Qt.Key_Escape), kept: true },
            { tag: "Return", answer: alert => keyClick(Qt.Key_Return), kept: true },
            { tag: "Keep Recording", answer: alert => mouseClick(alertPart(alert, "alertCancelButton")), kept: true },
            { tag: "Discard", answer: alert => mouseClick(alertPart(alert, "alertAcceptButton")), kept: false },
            { tag: "Tab, Return", answer: alert => {
                keyClick(Qt.Key_Tab)
                verify(alertPart(alert, "alertAcceptButton").activeFocus, "Tab reaches Discard")
                keyClick(Qt.Key_Return)
            }, kept: false },
        ]
    }
    function test_cancelDiscardsOnlyOnceConfirmed(data) {
        const live = startRecording()
        const alert = askToDiscard(live)
        const title = alertPart(alert, "alertTitle")
        tryVerify(() => title.text === "Discard this recording ("
                  + MainWindowRules.elapsedTimeLabel(AppState.recording.recordingElapsedSeconds) + ")?", 5000, title.text)
        compare(AppState.recording.isRecording, true, "nothing goes while it asks")
        verify(AppState.library.hasRecording(live.id))
        data.answer(alert)
        tryCompare(alert, "visible", false)
        compare(live.window.windowState.discardTargetID, "")
        if (data.kept) {
            compare(AppState.recording.isRecording, true)
            compare(AppState.recording.liveRecordingID, live.id)
            verify(AppState.library.hasRecording(live.id))
            compare(removedSpy.count, 0)
            return
        }
        tryCompare(AppState.recording, "isRecording", false, 15000)
        compare(removedSpy.count, 1)
        verify(!AppState.library.hasRecording(live.id))
        compare(AppState.sheets.alertMessage, "")
        compare(live.window.windowState.deleteTargetID, "")
        compare(findChild(live.window.list, "liveRecordingView"), null)
    }

    // A question left open when the recording ends some other way (the
    // tray's Stop) goes with it.
    function test_theQuestionGoesWithTheRecording() {
        const live = startRecording()
        const alert = askToDiscard(live)
        AppState.recording.toggleRecording()
        tryCompare(AppState.recording, "isRecording", false, 15000)
        tryCompare(alert, "visible", false)
        compare(live.window.windowState.discardTargetID, "")
        verify(AppState.library.hasRecording(live.id), "stopped, so kept")
        compare(removedSpy.count, 0)
        tryVerify(() => AppState.library.canDeleteRecording(live.id), 30000, "processed")
        verify(AppState.library.deleteRecording(live.id))
    }

    // Lines heard and insights arriving (about every five seconds) move
    // none of the three controls, so a click aimed at one lands on it.
    function test_theControlsKeepTheirPlaceAsLinesArrive() {
        const live = makeLiveWindow("Standup")
        const names = ["liveCancelButton", "livePauseButton", "liveEndButton"]
        const places = () => names.map(name => {
            const point = findChild(live.view, name).mapToItem(live.window, 0, 0)
            return point.x + "," + point.y
        })
        const before = places()
        const heightBefore = live.view.implicitHeight
        const wordy = "A line long enough to wrap onto a second line of the live card, as people who talk at length make it."
        for (let i = 0; i < 6; ++i)
            liveViews.addTurn(live.id, i % 2, i % 2 ? wordy : "line " + i)
        liveViews.setSuggestions([{ icon: "sparkles", category: "Key Point", text: "The launch moves to May" }])
        tryCompare(findChild(live.view, "liveInsightsSlot"), "opacity", 1)
        // The card has grown by what came; then the controls are compared.
        tryVerify(() => live.view.implicitHeight > heightBefore + 100, 5000, "the card took the lines in")
        tryVerify(() => shown(live.view, "liveTurnRow").length === 4, 5000, "four lines shown")
        compare(places(), before)
    }

    function liveRowIDs(list) {
        return shown(list, "liveRecordingView").map(view => view.recordingID)
    }

    // The controls that select another meeting, each as its click does:
    // `select` moves the selection to `other`; `busy` says whether the work
    // it started still runs; `asks` how often the work asks the model;
    // `drafts` that it drafts the other meeting's e-mail.
    function test_theLiveMeetingIsTheRecordingInProgressWhateverIsSelected_data() {
        return [
            { tag: "a transcript turn", select: (other) => {
                createTemporaryObject(panelModelComponent, testCase, { recordingID: other }).seek(0)
                // The sample meeting has no audio to play: that alert is not this test's.
                AppState.sheets.alertMessage = ""
            } },
            { tag: "a chat citation", select: (other) => ChatRules.openCitation(other) },
            { tag: "a search hit", select: () => {
                const hits = AppState.knowledge.searchResults
                hits.query = "quarterly budget"
                tryVerify(() => hits.count > 0, 5000, "a hit in the other meeting")
                hits.choose(0)
            } },
            { tag: "a chat question", asks: 1, busy: () => AppState.knowledge.isChatting, select: (other) => {
                AppState.knowledge.chatInput = "Does the budget hold?"
                verify(ChatRules.ask(other), "asked")
            } },
            // Dropped while another meeting's summary is made: it asks nothing.
            { tag: "Regenerate", asks: 0, busy: () => AppState.processing.isEnhancing,
              select: (other) => AppState.processing.requestNotesRegeneration(other) },
            { tag: "Follow-up email", asks: 1, busy: () => AppState.knowledge.isDraftingEmail, drafts: true,
              select: (other) => AppState.knowledge.requestFollowUpEmail(other) },
            { tag: "the recipe sheet", select: (other, window) => {
                // Opened over the other meeting's page.
                window.windowState.detailRecordingID = other
                AppState.sheets.showRecipeSheet = true
            } },
        ]
    }

    // The model on the loopback stand-in for its API.
    function useTheCloud() {
        chats.start("budget")
        AppState.ai.apiKeyInput = "sk-ant-api03-loopback"
        AppState.ai.saveAPIKey()
        previousModel = AppState.settings.aiSummaryModel
        AppState.settings.aiSummaryModel = "sonnet"
    }

    function cardStatus(list, id) {
        const card = shown(list, "recordingCard").find(row => row.cardContent.recordingID === id)
        verify(card, "a card for " + id)
        const line = findChild(card, "cardStatusLine")
        return line.visible ? findChild(card, "cardStatusText").text : ""
    }

    // What every surface that names a meeting in progress shows: the tray's
    // label and panel name the recording; each card, page banner and
    // Regenerate pill names only the meeting its work is for.
    function checkSurfaces(live, meetings, summarised, drafted, when) {
        const title = findChild(findChild(live.window.list, "liveRecordingView"), "liveTitle").text
        verify(title !== "", when)
        compare(AppState.menuBar.recordingTitle, title, when + ": the tray panel's model")
        compare(AppState.menuBar.labelText, AppState.menuBar.elapsedText + " " + title, when + ": the tray's label")
        const tray = createTemporaryObject(trayPanelComponent, testCase)
        compare(findChild(tray, "recordingTitle").text, title, when + ": the tray panel")
        compare(liveRowIDs(live.window.list), [live.id], when + ": one live row, the recording's")
        for (const id of meetings) {
            const name = when + ", " + id
            compare(cardStatus(live.window.list, id), id === summarised ? "Generating summary\u2026" : "",
                    name + ": its card")
            const page = createTemporaryObject(pageComponent, testCase, { recordingID: id, visible: false })
            const banner = id === drafted ? "Drafting follow-up email\u2026"
                         : id === summarised ? "Generating AI summary\u2026" : ""
            // The banner shows while it has a text (the page itself is not shown).
            compare(findChild(page, "notesBanner").text, banner, name + ": its page's banner")
            compare(findChild(page, "regenerateButton").text, id === summarised ? "Generating\u2026" : "Regenerate",
                    name + ": its Regenerate")
            compare(page.showsLiveGroup, false, name + ": its live group")
        }
        const livePage = createTemporaryObject(pageComponent, testCase, { recordingID: live.id, visible: false })
        compare(livePage.showsLiveGroup, true, when + ": the recording's page")
    }

    // Whatever selects another meeting, the recording in progress stays the
    // only live one, on its own page only, and Cancel there throws away only
    // it; while a third meeting is summarised, every surface names the
    // meeting its work is for, never the one selected.
    function test_theLiveMeetingIsTheRecordingInProgressWhateverIsSelected(data) {
        useTheCloud()
        const other = recordings.addRecording("Budget review", false)
        recordings.addTranscriptTurn(other, "The quarterly budget holds.")
        const summarised = recordings.addRecording("Roadmap sync", false)
        recordings.addTranscriptTurn(summarised, "The roadmap moves to May.")
        const meetings = [other, summarised]
        for (const id of meetings)
            notesSupport.setNotes(id, "", "Earlier summary", "Earlier summary")
        const live = startRecording()
        verify(live.id !== other)
        compare(AppState.library.activeRecordingID, live.id)

        // The summary's answer is held, so it is still being made when the selection moves.
        chats.holdAnswers(true)
        AppState.processing.requestNotesRegeneration(summarised)
        compare(AppState.processing.summarizingRecordingID, summarised)
        checkSurfaces(live, meetings, summarised, "", "while summarising")

        data.select(other, live.window)
        compare(AppState.library.activeRecordingID, other, data.tag + " selected its meeting")
        checkSurfaces(live, meetings, summarised, data.drafts ? other : "", data.tag)

        chats.holdAnswers(false)
        tryVerify(() => !AppState.processing.isEnhancing, 15000, "the summary ended (" + AppState.sheets.alertMessage + ")")
        if (data.busy)
            tryVerify(() => !data.busy(), 15000, "its work ended (" + AppState.sheets.alertMessage + ")")
        // The summary's request, and the control's own.
        verify(chats.requestCount() >= 1 + (data.asks || 0), "the model was asked (" + AppState.sheets.alertMessage + ")")
        compare(AppState.library.activeRecordingID, other, "still selected once its work ended")
        checkSurfaces(live, meetings, "", "", data.tag + ", its work ended")

        compare(AppState.recording.liveRecordingID, live.id)

        // A Cancel naming anything but the recording in progress does nothing.
        AppState.recording.discardRecording(other)
        compare(AppState.recording.isRecording, true)
        // The sheet goes before the click can reach the list under it.
        AppState.sheets.showRecipeSheet = false
        mouseClick(alertPart(askToDiscard(live), "alertAcceptButton"))
        tryCompare(AppState.recording, "isRecording", false, 15000)
        verify(!AppState.library.hasRecording(live.id))
        verify(AppState.library.hasRecording(other), "the selected meeting stays")
        compare(removedSpy.count, 1)
        compare(AppState.recording.liveRecordingID, "")
    }

    function test_endMeetingStopsAndKeepsTheRecording() {
        const live = startRecording()
        mouseClick(findChild(live.view, "liveEndButton"))
        tryCompare(AppState.recording, "isRecording", false, 15000)
        verify(AppState.library.hasRecording(live.id))
        compare(removedSpy.count, 0)
        // Processed into its transcript; then it can go.
        tryVerify(() => AppState.library.canDeleteRecording(live.id), 30000, "processed")
        verify(AppState.library.deleteRecording(live.id))
    }

    function test_gallery_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }
    function test_gallery(data) {
        const live = makeLiveWindow("Quarterly planning with the design team", data.scheme)
        const levels = []
        for (let i = 0; i < 30; ++i)
            levels.push(0.15 + 0.7 * Math.abs(Math.sin(i * 0.7)))
        recorders.showRecording(false, 62 * 60 + 5, levels)
        const lines = [[0, "Let's start with the roadmap for the next quarter."],
                       [1, "I think the import work should come first, it blocks two teams."],
                       [0, "Agreed. Can you write up what it needs by Friday?"],
                       [2, "I'll also check whether the budget covers the extra contractor."],
                       [1, "Then we review it together on Monday."]]
        for (const line of lines)
            liveViews.addTurn(live.id, line[0], line[1])
        liveViews.setSuggestions([
            { icon: "checkmark.circle.fill", category: "Action Item", text: "Write up the import work's needs by Friday" },
            { icon: "sparkles", category: "Key Point", text: "The import work blocks two teams and comes first" },
            { icon: "questionmark.circle.fill", category: "Question", text: "Does the budget cover the extra contractor?" },
        ])
        liveViews.setGeneratingSuggestions(true)
        tryCompare(findChild(live.view, "liveInsightsSlot"), "opacity", 1)
        const insights = findChild(live.view, "liveInsights")
        tryVerify(() => insights.height === findChild(insights, "liveInsightsColumn").implicitHeight, 2000, "settled")
        const card = findChild(live.window.list, "liveRecordingCard")
        frames.rendered(live.window)
        verify(gallery.save(card, "live-recording-view-" + data.tag))
    }
}
