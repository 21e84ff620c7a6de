import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// A meeting's page on the program's state: which of its elements show for
// the state's conditions and in which order, the title and details, the
// speaker chips, what the notes section is given, the title's scroll rule,
// the transcript card opening the panel, and pictures of it.
TestCase {
    id: testCase
    name: "MeetingPage"
    when: windowShown
    visible: true
    width: 820
    height: 1200

    Component {
        id: pageComponent
        MeetingPageHost {
            width: testCase.width
            height: testCase.height
        }
    }

    SignalSpy {
        id: titleHiddenSpy
        signalName: "detailTitleHiddenChanged"
    }

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        cloudNotes.reset()
        clocks.unpin()
        AppState.minuteTick()
        pages.reset()
        homes.reset()
        recorders.showIdle()
        recordings.reset()
        AppState.calendar.dismissBrief()
        titleHiddenSpy.clear()
    }

    function makePage(id, height, startHidden) {
        const host = createTemporaryObject(pageComponent, testCase,
                                           { recordingID: id, height: height || testCase.height,
                                             startHidden: startHidden || false })
        verify(host)
        frames.rendered(host)
        return host
    }

    function element(host, name) {
        const found = findChild(host.page, name)
        verify(found, name)
        return found
    }

    function test_elementsFollowTheState_data() {
        return [
            { tag: "a plain meeting: header and notes", brief: "none", recording: "none", download: false,
              transcribing: "none", turns: 0, names: [],
              shows: { briefCard: false, placeholder: false, live: false, download: false, chips: false,
                       transcription: false, card: false } },
            { tag: "brief and turns", brief: "brief", recording: "none", download: false, transcribing: "none",
              turns: 2, names: [],
              shows: { briefCard: true, placeholder: false, live: false, download: false, chips: true,
                       transcription: false, card: true } },
            { tag: "generating: the placeholder", brief: "generating", recording: "none", download: false,
              transcribing: "none", turns: 0, names: [],
              shows: { briefCard: false, placeholder: true, live: false, download: false, chips: false,
                       transcription: false, card: false } },
            { tag: "a brief while still generating: the card alone", brief: "both", recording: "none",
              download: false, transcribing: "none", turns: 0, names: [],
              shows: { briefCard: true, placeholder: false, live: false, download: false, chips: false,
                       transcription: false, card: false } },
            { tag: "this meeting recording, no download", brief: "none", recording: "this", download: false,
              transcribing: "none", turns: 0, names: [],
              shows: { briefCard: false, placeholder: false, live: true, download: false, chips: false,
                       transcription: false, card: false } },
            { tag: "this meeting recording with a download", brief: "none", recording: "this", download: true,
              transcribing: "none", turns: 0, names: [],
              shows: { briefCard: false, placeholder: false, live: true, download: true, chips: false,
                       transcription: false, card: false } },
            { tag: "another meeting recording with a download", brief: "none", recording: "other",
              download: true, transcribing: "none", turns: 0, names: [],
              shows: { briefCard: false, placeholder: false, live: false, download: false, chips: false,
                       transcription: false, card: false } },
            { tag: "this meeting transcribed", brief: "none", recording: "none", download: false,
              transcribing: "this", turns: 0, names: [],
              shows: { briefCard: false, placeholder: false, live: false, download: false, chips: false,
                       transcription: true, card: false } },
            { tag: "another meeting transcribed", brief: "none", recording: "none", download: false,
              transcribing: "other", turns: 0, names: [],
              shows: { briefCard: false, placeholder: false, live: false, download: false, chips: false,
                       transcription: false, card: false } },
            { tag: "only Me speaks: a card, no chips", brief: "none", recording: "none", download: false,
              transcribing: "none", turns: 1, names: ["Me"],
              shows: { briefCard: false, placeholder: false, live: false, download: false, chips: false,
                       transcription: false, card: true } },
        ]
    }

    function test_elementsFollowTheState(data) {
        const id = recordings.addRecording("Design review", false)
        const other = recordings.addRecording("Other meeting", false)
        for (let i = 0; i < data.turns; ++i)
            pages.addSpeakerTurn(id, 0, "Turn " + i)
        data.names.forEach((name, speaker) => pages.setSpeakerName(id, speaker, name))
        if (data.brief === "brief" || data.brief === "both")
            windowStates.showBrief("Design review")
        homes.setGeneratingBrief(data.brief === "generating" || data.brief === "both")
        if (data.recording !== "none") {
            AppState.library.activeRecordingID = data.recording === "this" ? id : other
            recorders.showRecording(false, 5, [])
        }
        // An empty text counts: only none hides the line.
        pages.setStatuses(data.download ? "Downloading model… 40%" : null,
                          data.transcribing !== "none" ? "Transcribing…" : null)
        if (data.transcribing !== "none")
            recordings.setTranscribing(data.transcribing === "this" ? id : other)

        const host = makePage(id)
        const slots = { briefCard: "pageBriefCard", placeholder: "pageBriefPlaceholder", live: "liveGroupSlot",
                        chips: "speakerChipsSlot", transcription: "transcriptionStatusSlot", card: "transcriptCardSlot" }
        for (const key in slots)
            compare(element(host, slots[key]).shown, data.shows[key], key)
        // The live views and status rows exist only while shown.
        compare(findChild(host.page, "liveControlsContent") !== null, data.shows.live, "live content")
        compare(findChild(host.page, "modelDownloadStatusRow") !== null, data.shows.download, "download row")
        compare(findChild(host.page, "transcriptionStatusRow") !== null, data.shows.transcription, "transcription row")
        compare(findChild(host.page, "transcriptCard") !== null, data.shows.card, "card")
        if (data.shows.download)
            compare(element(host, "modelDownloadStatusRow").text, "Downloading model… 40%")
        if (data.shows.transcription)
            compare(element(host, "transcriptionStatusRow").text, "Transcribing…")

        // Always: the header and the notes, in the page's order, with 60 points free at the end.
        const order = ["pageBriefCard", "pageBriefPlaceholder", "meetingHeader", "liveGroupSlot", "speakerChipsSlot",
                       "notesArea", "transcriptionStatusSlot", "transcriptCardSlot", "meetingPageEnd"]
        const column = element(host, "meetingPageElements")
        const shown = order.map(name => element(host, name)).filter(item => item.visible)
        tryVerify(() => shown.every((item, i) => i === 0 || shown[i - 1].y + shown[i - 1].height <= item.y + 0.5),
                  2000, "in order")
        verify(element(host, "notesArea").visible)
        const end = element(host, "meetingPageEnd")
        compare(end.height, 60)
        compare(end.y + end.height, column.height)
    }

    // Two meetings transcribed at once, each page beside the other: each
    // shows its own line, also once the other's transcription has ended.
    function test_eachPageShowsItsOwnTranscriptionBesideAnother_data() {
        const a = "Transcribing\u2026", b = "Identifying speakers\u2026"
        return [
            { tag: "the later one ends first",
              steps: [{ mark: "A", status: a, shows: { A: a } },
                      { mark: "B", status: b, shows: { A: a, B: b } },
                      { mark: "B", status: null, shows: { A: a } }] },
            { tag: "the earlier one ends first",
              steps: [{ mark: "A", status: a, shows: { A: a } },
                      { mark: "B", status: b, shows: { A: a, B: b } },
                      { mark: "A", status: null, shows: { B: b } }] },
            { tag: "the earlier one's line changes while the later one runs",
              steps: [{ mark: "A", status: a, shows: { A: a } },
                      { mark: "B", status: a, shows: { A: a, B: a } },
                      { mark: "A", status: b, shows: { A: b, B: a } }] },
        ]
    }

    function test_eachPageShowsItsOwnTranscriptionBesideAnother(data) {
        const ids = { A: recordings.addRecording("Design review", false), B: recordings.addRecording("Standup", false) }
        const hosts = { A: makePage(ids.A), B: makePage(ids.B) }
        data.steps.forEach((step, i) => {
            recordings.markTranscribing(ids[step.mark], step.status)
            for (const who of ["A", "B"]) {
                const what = "step " + i + ", meeting " + who
                const slot = element(hosts[who], "transcriptionStatusSlot")
                compare(slot.shown, who in step.shows, what)
                compare(slot.item !== null, who in step.shows, what)
                if (slot.item)
                    compare(findChild(slot.item, "transcriptionStatusRow").text, step.shows[who], what)
            }
        })
    }

    // A long status, such as why the speaker models failed and what to do,
    // shows whole over several lines within the page, as plain text.
    function test_aLongTranscriptionStatusWrapsWithinThePage() {
        const id = recordings.addRecording("Design review", false)
        let status = "Identifying speakers (basic mode)\u2026 The speaker models could not load: <b>refused</b>."
        for (let i = 0; i < 6; ++i)
            status += " Sign in at the repository's page, accept its conditions, then give a read access token."
        recordings.setTranscribing(id, status)
        const host = makePage(id)
        const row = element(host, "transcriptionStatusRow")
        const text = findChild(row, "transcriptionStatusText")
        tryVerify(() => text.lineCount > 2, 2000, "it wraps")
        compare(text.text, status)
        compare(text.textFormat, Text.PlainText)
        verify(!text.truncated, "nothing of it is cut")
        const column = element(host, "meetingPageElements")
        verify(text.mapToItem(column, text.width, 0).x <= column.width + 0.5, "within the page")
        // A short one keeps its own width.
        recordings.setTranscribing(id, "Transcribing\u2026")
        compare(text.lineCount, 1)
        compare(text.width, text.implicitWidth)
    }

    function test_liveCardOutlineFollowsPause_data() {
        return [
            { tag: "recording", paused: false, colour: VondrelColors.accent },
            { tag: "paused", paused: true, colour: VondrelColors.lightAccent2 },
        ]
    }

    function test_liveCardOutlineFollowsPause(data) {
        const id = recordings.addRecording("Standup", false)
        AppState.library.activeRecordingID = id
        recorders.showRecording(data.paused, 65, [0.2, 0.5])
        const host = makePage(id)
        const card = element(host, "liveCard")
        verify(Qt.colorEqual(card.border.color, VondrelColors.withOpacity(data.colour, 0.15)))
        compare(card.radius, 12)
        const content = element(host, "liveControlsContent")
        compare(content.x, 16)
        compare(content.y, 16)
        compare(card.height, content.height + 32)
    }

    function test_aFailedTranscriptionSaysWhyAndRegenerateTranscribesAgain() {
        const id = recordings.addRecording("Design review", true)
        recordings.setTranscriptionFailure(id, "Model not found.")
        const host = makePage(id)
        verify(element(host, "transcriptionFailureSlot").shown)
        compare(element(host, "transcriptionFailureText").text, "Transcription failed: Model not found.")
        // Where the chosen model's files come from and go, for placing them by hand.
        compare(element(host, "transcriptionPlacementText").text,
                OnboardingOptions.transcriptionPlacement(AppState.settings.transcriptionTier, AppState.settings.transcriptionLanguage))
        verify(element(host, "transcriptionPlacementText").text.startsWith("Its files come from openai/whisper-"))
        verify(findChild(host.page, "transcriptCard") === null)

        mouseClick(element(host, "transcriptionFailureRegenerate"))
        tryVerify(() => findChild(host.page, "transcriptCard") !== null, 10000, "transcribed")
        verify(!element(host, "transcriptionFailureSlot").shown)
        compare(AppState.processing.transcriptionFailures[id], undefined)
        compare(AppState.library.activeRecordingID, id)
    }

    // Audio without a usable transcript and no mark (a library from before
    // the marks, a transcript stored empty) still offers Regenerate; one
    // with speech or without audio does not.
    function test_aMeetingWithoutATranscriptOffersRegenerate_data() {
        return [
            { tag: "audio, no transcript", withFile: true, turn: "", offered: true },
            { tag: "audio, a transcript", withFile: true, turn: "Hello.", offered: false },
            { tag: "no audio", withFile: false, turn: "", offered: false },
        ]
    }

    function test_aMeetingWithoutATranscriptOffersRegenerate(data) {
        const id = recordings.addRecording("Design review", data.withFile)
        if (data.turn !== "")
            pages.addSpeakerTurn(id, 0, data.turn)
        const host = makePage(id)
        compare(element(host, "transcriptionFailureSlot").shown, data.offered)
        if (!data.offered)
            return
        compare(element(host, "transcriptionFailureText").text, "This meeting has no transcript.")
        mouseClick(element(host, "transcriptionFailureRegenerate"))
        tryVerify(() => findChild(host.page, "transcriptCard") !== null, 10000, "transcribed")
        verify(!element(host, "transcriptionFailureSlot").shown)
    }

    function test_theTranscriptCardOpensThePanel() {
        const id = recordings.addRecording("Design review", false)
        pages.addSpeakerTurn(id, 0, "Hello.")
        const host = makePage(id)
        const card = element(host, "transcriptCard")
        compare(findChild(card, "transcriptCardBadge").label, "1 turn")
        mouseClick(card)
        verify(host.windowState.showTranscriptPanel)
        // Again: it stays open.
        mouseClick(card)
        verify(host.windowState.showTranscriptPanel)

        // The keyboard reaches it as a button (backwards: the notes editors
        // above it take Tab as text); Space presses it.
        host.windowState.showTranscriptPanel = false
        host.forceActiveFocus()
        for (let i = 0; i < 10 && !card.activeFocus; ++i)
            keyClick(Qt.Key_Backtab)
        verify(card.activeFocus, "reached by Tab")
        compare(card.Accessible.name, "View Transcript")
        keyClick(Qt.Key_Space)
        verify(host.windowState.showTranscriptPanel)
    }

    function test_theCardCountsEveryTurnAndGrowsWithTheZoom() {
        const id = recordings.addRecording("Design review", false)
        for (const speaker of [0, 0, 1])
            pages.addSpeakerTurn(id, speaker, "Words.")
        const host = makePage(id)
        const card = element(host, "transcriptCard")
        compare(findChild(card, "transcriptCardBadge").label, "3 turns")
        const label = findChild(card, "transcriptCardLabel")
        const symbol = findChild(card, "transcriptCardSymbol")
        const size = label.font.pixelSize > 0 ? label.font.pixelSize : label.font.pointSize
        const symbolWidth = symbol.width
        host.windowState.zoomLevel = 1.5
        const zoomed = label.font.pixelSize > 0 ? label.font.pixelSize : label.font.pointSize
        fuzzyCompare(zoomed, size * 1.5, 0.6)
        compare(symbol.width, symbolWidth)
    }

    function test_detailsAndChips_data() {
        return [
            { tag: "no transcript", speakers: [], stored: {}, count: "", chips: [], ids: [] },
            { tag: "only Me", speakers: [0, 0], stored: { 0: "Me" }, count: "1 speaker", chips: [], ids: [] },
            { tag: "names in order of first speech", speakers: [1, 0, 1], stored: { 0: "Ana" }, count: "2 speakers",
              chips: ["Speaker 2", "Ana"], ids: [1, 0] },
            { tag: "Me left out", speakers: [0, 1, 2], stored: { 0: "Me" }, count: "3 speakers",
              chips: ["Speaker 2", "Speaker 3"], ids: [1, 2] },
            { tag: "eight speakers, six chips", speakers: [0, 1, 2, 3, 4, 5, 6, 7], stored: {}, count: "8 speakers",
              chips: ["Speaker 1", "Speaker 2", "Speaker 3", "Speaker 4", "Speaker 5", "Speaker 6"],
              ids: [0, 1, 2, 3, 4, 5] },
        ]
    }

    function test_detailsAndChips(data) {
        const id = recordings.addRecording("Design review", false)
        data.speakers.forEach(speaker => pages.addSpeakerTurn(id, speaker, "Words."))
        for (const speaker in data.stored)
            pages.setSpeakerName(id, Number(speaker), data.stored[speaker])
        const host = makePage(id)
        const count = element(host, "meetingSpeakerCount")
        compare(count.visible, data.count !== "")
        if (data.count !== "")
            compare(count.text, data.count)
        const chips = findChild(host.page, "speakerChips")
        compare(chips !== null, data.chips.length > 0)
        if (!chips)
            return
        const row = chips.contentItem.children[0]
        const shown = []
        for (let i = 0; i < row.children.length; ++i) {
            const chip = row.children[i]
            if (chip.objectName === "speakerChip")
                shown.push(chip)
        }
        compare(shown.map(chip => chip.name), data.chips)
        // A chip wears its speaker's colour, the one the transcript's turns
        // and the panel's chips give that speaker, whatever its place.
        shown.forEach((chip, i) => verify(Qt.colorEqual(chip.color, host.theme.speakerColor(data.ids[i])),
                                          chip.name + " " + chip.color))
        if (shown.length >= 5)
            verify(Qt.colorEqual(shown[4].color, shown[0].color))
    }

    // The header tells the day of a meeting not of today, and again when the
    // day turns while the page is open.
    function test_theHeaderTellsTheMeetingsDay() {
        clocks.pinLocal(2026, 12, 29, 9, 30)
        AppState.minuteTick()
        const id = recordings.addRecording("Design review", false)
        recordings.setDate(id, new Date(2026, 11, 28, 9, 0))
        const host = makePage(id)
        const time = element(host, "meetingRelativeTime")
        compare(time.text, "Yesterday, 9:41 AM")
        compare(host.page.model.relativeTime, "9:41 AM")
        clocks.pinLocal(2026, 12, 30, 0, 1)
        AppState.minuteTick()
        tryCompare(time, "text", "Monday, 9:41 AM")
    }

    function test_theSourceShowsTheCardsWordAndReadsItsLabel() {
        const id = recordings.addRecording("Design review", false)
        const host = makePage(id)
        const pill = element(host, "meetingSourcePill")
        const source = host.page.model.source
        compare(pill.source, RecordingCardRules.sourceWord(source))
        compare(pill.Accessible.name, MeetingPageRules.sourceLabel(source))
        verify(pill.Accessible.name !== "")
        compare(element(host, "meetingRelativeTime").text, host.page.model.relativeTime)
        compare(element(host, "meetingDuration").text, host.page.model.durationLabel)
    }

    function test_aNewTitleRebuildsTheTitleAndItsShimmer() {
        const id = recordings.addRecording("Design review", false)
        const other = recordings.addRecording("Other meeting", false)
        const host = makePage(id)
        const first = element(host, "detail-title-Design review")
        compare(findChild(first, "meetingTitle").text, "Design review")
        const shimmer = findChild(first, "meetingTitleShimmer")
        pages.setRenaming(other)
        verify(!shimmer.isActive, "another recording's rename")
        pages.setRenaming(id)
        verify(shimmer.isActive)
        tryVerify(() => shimmer.isPassing)

        AppState.library.renameRecording(id, "Budget review")
        const renamed = element(host, "detail-title-Budget review")
        verify(renamed !== first, "a new title item")
        compare(findChild(host.page, "detail-title-Design review"), null)
        compare(findChild(renamed, "meetingTitleShimmer").shimmerPhase, -1)
    }

    function test_theTitleReportsScrollingOnlyOnChange() {
        const id = recordings.addRecording("Design review", false)
        pages.addSpeakerTurn(id, 0, "Words.")
        // Hidden on arrival, with the title in view: the first layout reports
        // nothing, so it stays so until the page scrolls.
        const host = makePage(id, 500, true)
        titleHiddenSpy.target = host.windowState
        frames.rendered(host)
        verify(host.windowState.detailTitleHidden)
        compare(titleHiddenSpy.count, 0)
        const header = element(host, "meetingHeader")
        const steps = [
            { minY: 0, hidden: false, writes: 1 },
            { minY: -10, hidden: false, writes: 1 },
            { minY: -10.5, hidden: true, writes: 2 },
            { minY: -40, hidden: true, writes: 2 },
            { minY: 5, hidden: false, writes: 3 },
        ]
        for (const step of steps) {
            host.page.contentY = header.y - step.minY
            compare(host.windowState.detailTitleHidden, step.hidden, "at " + step.minY)
            compare(titleHiddenSpy.count, step.writes, "at " + step.minY)
        }
    }

    function test_theNotesSectionIsGivenTheModelsValues() {
        const id = recordings.addRecording("Design review", false)
        pages.addSpeakerTurn(id, 0, "We ship on Friday.")
        pages.setNotes(id, "my notes", "## Plan\n- Ship\n- Test", "## Plan\n- Ship")
        const host = makePage(id)
        const notes = element(host, "notesArea")
        compare(notes.recordingID, id)
        compare(notes.typedNotes, "my notes")
        compare(notes.enhancedNotes, "## Plan\n- Ship\n- Test")
        verify(notes.hasSummary)
        compare(Array.from(notes.editedLines), [2])
        verify(notes.hasSpeech)
        compare(notes.bannerText, "")
        // The banner names the meeting summarised, not the one selected.
        const other = recordings.addRecording("Other", false)
        AppState.library.activeRecordingID = id
        pages.setSummarizing(other)
        compare(notes.bannerText, "")
        AppState.library.activeRecordingID = other
        pages.setSummarizing(id)
        compare(notes.bannerText, "Generating AI summary\u2026")
        compare(notes.badgeModelName, AppState.ai.activeLocalModelName)

        pages.setNotes(id, "my notes", null, "")
        verify(!notes.hasSummary)
        compare(Array.from(notes.editedLines), [])
    }

    function test_gallery_data() {
        return [
            { tag: "meeting-page-light", dark: false, live: false, paused: false },
            { tag: "meeting-page-dark", dark: true, live: false, paused: false },
            { tag: "meeting-page-live-light", dark: false, live: true, paused: false },
            { tag: "meeting-page-live-dark", dark: true, live: true, paused: false },
            { tag: "meeting-page-paused-light", dark: false, live: true, paused: true },
            { tag: "meeting-page-paused-dark", dark: true, live: true, paused: true },
            { tag: "meeting-page-failed-light", dark: false, live: false, paused: false, failed: true },
        ]
    }

    function test_gallery(data) {
        const id = recordings.addRecording("Quarterly planning with the design team", false)
        const speakers = [0, 1, 0, 2, 3, 1, 4]
        speakers.forEach((speaker, i) => pages.addSpeakerTurn(id, speaker, "Point " + i))
        pages.setSpeakerName(id, 0, "Ana")
        pages.setSpeakerName(id, 1, "Me")
        pages.setNotes(id, "- budget\n- hiring", "## Decisions\n- Ship on Friday\n- Hire two", "## Decisions\n- Ship")
        if (data.live) {
            AppState.library.activeRecordingID = id
            recorders.showRecording(data.paused, 125, [0.2, 0.6, 0.4, 0.8])
            pages.setStatuses("Downloading speech model… 40%", null)
        } else if (data.failed) {
            windowStates.showBrief("Quarterly planning")
            recordings.setTranscriptionFailure(id, "Model not found. Choose a transcription model in Settings.")
        } else {
            windowStates.showBrief("Quarterly planning")
            pages.setStatuses(null, "Transcribing… 60%")
            recordings.setTranscribing(id, "Transcribing… 60%")
        }
        const host = makePage(id)
        host.theme.scheme = data.dark ? VondrelTheme.Dark : VondrelTheme.Light
        host.height = Math.min(testCase.height, host.page.contentHeight)
        tryCompare(element(host, "pageBriefCard"), "height", data.live ? 0 : element(host, "pageBriefView").height + 16)
        frames.rendered(host)
        verify(gallery.save(host, data.tag))
    }
}
