import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The notes section, once with literal values and once bound to the
// program's library as the meeting page binds it: typing reaches the library
// and keeps the caret, the summary column comes and goes with the summary,
// the divider clamps, Regenerate asks once and only when it may, the badge's
// link opens the network page, and the banner shows what it is given.
TestCase {
    id: testCase
    name: "NotesArea"
    when: windowShown
    visible: true
    width: 760
    height: 620

    readonly property string literalID: "6F1C2B9E-8D1A-4C7E-9A53-2F0E6D4B7A10"
    readonly property string otherID: "0B7D3E1F-2A4C-4E6B-8D9F-1A3C5E7B9D2F"

    // The section with values set by the test.
    Component {
        id: literalComponent
        Rectangle {
            id: literalHost
            property alias area: notes
            property alias windowState: state
            property alias theme: palette
            property string typed: ""
            property string enhanced: ""
            // Qt 6.4 drops a list<int> given as an initial property.
            property var edited: []
            property string banner: ""
            property string badge: ""
            property bool speech: true
            width: testCase.width
            height: testCase.height
            color: palette.background

            MainWindowState { id: state }
            VondrelTheme { id: palette }
            NotesArea {
                id: notes
                x: 20
                width: parent.width - 40
                windowState: state
                theme: palette
                recordingID: testCase.literalID
                typedNotes: literalHost.typed
                enhancedNotes: literalHost.enhanced
                hasSummary: literalHost.enhanced !== ""
                editedLines: literalHost.edited
                bannerText: literalHost.banner
                badgeModelName: literalHost.badge
                hasSpeech: literalHost.speech
            }
        }
    }

    // The section bound to a recording of the program's library.
    Component {
        id: libraryComponent
        Rectangle {
            id: host
            property alias area: notes
            property alias windowState: state
            property alias theme: palette
            property string meetingID: ""
            readonly property int revision: notesSupport.revision
            width: testCase.width
            height: testCase.height
            color: palette.background

            MainWindowState { id: state }
            VondrelTheme { id: palette }
            NotesArea {
                id: notes
                x: 20
                width: parent.width - 40
                windowState: state
                theme: palette
                recordingID: host.meetingID
                typedNotes: host.revision >= 0 ? notesSupport.typed(host.meetingID) ?? "" : ""
                enhancedNotes: host.revision >= 0 ? notesSupport.enhanced(host.meetingID) ?? "" : ""
                hasSummary: enhancedNotes !== ""
                editedLines: host.revision >= 0 ? notesSupport.editedLines(host.meetingID) : []
                bannerText: ""
                badgeModelName: ""
                hasSpeech: host.revision >= 0 && notesSupport.hasSpeech(host.meetingID)
            }
        }
    }

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        cards.reset()
        notesSupport.reset()
        recordings.reset()
        AppState.sheets.showNetworkActivity = false
        AppState.sheets.alertMessage = ""
    }

    function makeLiteral(values) {
        const host = createTemporaryObject(literalComponent, testCase, values || {})
        verify(host)
        frames.rendered(host)
        return host
    }

    function makeForRecording(id) {
        const host = createTemporaryObject(libraryComponent, testCase, { meetingID: id })
        verify(host)
        frames.rendered(host)
        return host
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function field(host, editorName) {
        return part(part(host.area, editorName), "notesField")
    }

    function typeInto(textField, position, keys) {
        mouseClick(textField, 20, 20)
        textField.cursorPosition = position
        for (const key of keys)
            keyClick(key)
    }

    function test_typingReachesTheLibraryWithTheCaretWhereItWas() {
        const id = recordings.addRecording("Standup", false)
        const host = makeForRecording(id)
        const notes = field(host, "notesEditor")
        verify(part(host.area, "placeholder").visible, "an empty editor shows its placeholder")
        compare(notesSupport.typed(id), undefined, "no notes before the first keystroke")

        typeInto(notes, 0, "H")
        compare(notesSupport.typed(id), "H")
        compare(notesSupport.enhanced(id), undefined, "the first keystroke stores only the typed notes")
        compare(notesSupport.enhancedOriginal(id), undefined)
        compare(host.area.hasSummary, false)
        compare(notes.cursorPosition, 1)
        verify(!part(host.area, "placeholder").visible)

        keyClick("i")
        typeInto(notes, 1, "e")
        compare(notesSupport.typed(id), "Hei")
        compare(notes.cursorPosition, 2, "the caret stays where the user typed")
        notes.select(0, 2)
        keyClick("Y")
        compare(notesSupport.typed(id), "Yi")
        compare(notes.cursorPosition, 1)
        notes.undo()
        compare(notes.text, "Hei", "the editor's undo history survived the round trips")
        compare(notesSupport.typed(id), "Hei")

        notesSupport.setNotes(id, "Hei", "Ship it\nOn Friday", "Ship it\nOn Friday")
        tryVerify(() => findChild(host.area, "summaryEditor") !== null)
        const summary = field(host, "summaryEditor")
        compare(summary.text, "Ship it\nOn Friday")
        typeInto(summary, 7, "!")
        compare(notesSupport.enhanced(id), "Ship it!\nOn Friday")
        compare(notesSupport.enhancedOriginal(id), "Ship it\nOn Friday", "edits leave the generated text alone")
        compare(notesSupport.typed(id), "Hei")
        compare(summary.cursorPosition, 8)
        compare(part(host.area, "summaryEditor").editedLines, [0], "the changed line is marked")
        keyClick(Qt.Key_Backspace)
        compare(notesSupport.enhanced(id), "Ship it\nOn Friday")
        compare(part(host.area, "summaryEditor").editedLines, [], "and unmarked once it is back")
    }

    function test_clearingTheSummaryDropsItsColumn() {
        const id = recordings.addRecording("Review", false)
        notesSupport.setNotes(id, "mine", "AI text", "AI text")
        const host = makeForRecording(id)
        verify(part(host.area, "notesDivider").visible)
        const summary = field(host, "summaryEditor")
        mouseClick(summary, 20, 20)
        summary.selectAll()
        keyClick(Qt.Key_Delete)
        compare(notesSupport.enhanced(id), undefined, "an empty summary is stored as none")
        compare(notesSupport.typed(id), "mine")
        compare(host.area.hasSummary, false)
        compare(findChild(host.area, "summaryEditor"), null)
        compare(part(host.area, "notesDivider").visible, false)
        compare(part(host.area, "notesColumn").width, host.area.width, "the notes take the whole width")
    }

    function test_dividerDragClamps_data() {
        // The split is 720 wide; 200 of it stays on either side.
        return [
            { tag: "short of the threshold", to: 360 + 9, position: 0.5 },
            { tag: "left", to: 300, position: (300 + 2) / 720 },
            { tag: "past the left edge", to: -100, position: 200 / 720 },
            { tag: "past the right edge", to: 900, position: 1 - 200 / 720 },
        ]
    }
    function test_dividerDragClamps(data) {
        const host = makeLiteral({ enhanced: "Summary" })
        const area = host.area
        compare(area.width, 720)
        const grip = part(area, "dividerGrip")
        // The grip's middle is the divider's middle, at 360 + 2.
        const start = grip.mapToItem(area, grip.width / 2, grip.height / 2)
        compare(start.x, 362)
        mousePress(area, start.x, start.y)
        for (let step = 1; step <= 10; ++step)
            mouseMove(area, start.x + (data.to + 2 - start.x) * step / 10, start.y)
        mouseRelease(area, data.to + 2, start.y)
        fuzzyCompare(host.windowState.notesDividerPosition, data.position, 1e-9)
        fuzzyCompare(part(area, "notesColumn").width, Math.max(720 * data.position, 200), 1e-9)
    }

    function test_columnWidthsBelow404Overflow() {
        const host = makeLiteral({ enhanced: "Summary" })
        host.area.width = 380
        compare(part(host.area, "notesColumn").width, 200)
        compare(part(host.area, "summarySlot").width, 200)
        compare(part(host.area, "summarySlot").x, 204)
        verify(part(host.area, "notesSplit").clip)
    }

    function test_regenerateAsksOnceForThisRecording() {
        const other = recordings.addRecording("Other", false)
        const id = recordings.addRecording("Planning", false)
        recordings.addTranscriptTurn(id, "We ship on Friday.")
        notesSupport.setNotes(id, "", "Old summary", "Old summary")
        AppState.library.activeRecordingID = other
        cards.useHeldTitleModel("## New summary")
        const host = makeForRecording(id)
        const button = part(host.area, "regenerateButton")
        verify(button.enabled)
        compare(button.text, "Regenerate")

        mouseClick(button)
        compare(AppState.library.activeRecordingID, id, "this page's recording is selected first")
        tryVerify(() => cards.titleRequests() === 1)
        tryCompare(button, "text", "Generating\u2026")
        compare(button.enabled, false, "no second request while one runs")
        mouseClick(button)
        cards.releaseTitle()
        verify(cards.finishBackgroundWork())
        tryCompare(button, "enabled", true)
        compare(cards.titleRequests(), 1)
        compare(notesSupport.enhanced(id), "## New summary")
        compare(field(host, "summaryEditor").text, "## New summary")
    }

    function test_regenerateIsDisabled_data() {
        return [
            { tag: "ready", speech: true, summarizing: "", drafting: "", enabled: true, text: "Regenerate" },
            { tag: "silence", speech: false, summarizing: "", drafting: "", enabled: false, text: "Regenerate" },
            { tag: "summarising this one", speech: true, summarizing: literalID, drafting: "", enabled: false,
              text: "Generating\u2026" },
            // One summary at a time: another meeting's keeps the button off, but it is not this one's.
            { tag: "summarising another", speech: true, summarizing: otherID, drafting: "", enabled: false,
              text: "Regenerate" },
            { tag: "drafting", speech: true, summarizing: "", drafting: otherID, enabled: false, text: "Regenerate" },
        ]
    }
    function test_regenerateIsDisabled(data) {
        cards.setSummarizing(data.summarizing)
        notesSupport.setDraftingEmail(data.drafting)
        const host = makeLiteral({ enhanced: "Summary", speech: data.speech })
        const button = part(host.area, "regenerateButton")
        compare(button.enabled, data.enabled)
        compare(button.text, data.text)
        compare(part(button, "pillTitle").text, button.text)
    }

    function test_silenceFromTheLibraryDisablesRegenerate() {
        const id = recordings.addRecording("Quiet", false)
        recordings.addTranscriptTurn(id, "[BLANK_AUDIO]")
        notesSupport.setNotes(id, "", "Summary", "Summary")
        const host = makeForRecording(id)
        const button = part(host.area, "regenerateButton")
        compare(button.enabled, false)
        recordings.addTranscriptTurn(id, "Now someone speaks.")
        compare(button.enabled, true)
    }

    function test_shareIsEnabledWithItsHelp() {
        const host = makeLiteral({ enhanced: "Summary" })
        const share = part(host.area, "shareButton")
        verify(share.enabled)
        compare(part(share, "shareLabel").opacity, 1)
        compare(part(share, "pillTitle").text, "Share")
        compare(part(share, "pillIcon").name, "square.and.arrow.up")
        compare(share.Accessible.name, "Share summary")
        mouseMove(share, share.width / 2, share.height / 2)
        tryCompare(share, "helpShown", true)
    }

    function test_badgeLinkOpensTheNetworkPage() {
        const host = makeLiteral({ enhanced: "Summary" })
        const badge = part(host.area, "onDeviceBadge")
        compare(badge.visible, false, "no local model, no badge")
        host.badge = "Phi Mini"
        verify(badge.visible)
        compare(badge.modelName, "Phi Mini")
        badge.isExpanded = true
        const link = part(badge, "networkLogLink")
        tryVerify(() => part(badge, "detailsReveal").height === part(badge, "details").height)
        verify(link.visible, "the page sets the link's handler")
        mouseClick(link)
        compare(AppState.sheets.showNetworkActivity, true)
    }

    function test_bannerShowsItsTextUnderTheSplit() {
        const host = makeLiteral({ enhanced: "Summary", typed: "Notes" })
        const banner = part(host.area, "notesBanner")
        const split = part(host.area, "notesSplit")
        compare(banner.visible, false)
        const fullHeight = split.height
        host.banner = "Drafting follow-up email\u2026"
        verify(banner.visible)
        compare(part(banner, "bannerText").text, "Drafting follow-up email\u2026")
        compare(split.height, fullHeight - banner.height - 8)
        compare(banner.y, split.height + 8)
        compare(banner.width, host.area.width)
    }

    function test_sectionKeepsItsHeight() {
        const host = makeLiteral({})
        compare(host.area.implicitHeight, 16 + 480 + 8)
        host.area.height = 120
        compare(part(host.area, "notesStack").height, 360)
        compare(part(host.area, "notesStack").y, 16)
    }

    // A long advice in a narrow column stays inside the section, under the
    // split, and the section grows to hold both.
    function test_longAdviceInANarrowColumnStaysBelowTheSplit() {
        const host = makeLiteral({ typed: "Notes" })
        host.area.width = 220
        host.area.notesAdvice = "No notes were written for this meeting. No local model is active: download one or activate a "
            + "downloaded one in the Model Hub (model files go to /tmp/home/.local/share/Vondrel/Models). The local inference "
            + "engine is not installed: the program looks for it in three places, each named here in full so that the "
            + "user can put it in one of them. Until then the meeting keeps its transcript and its speakers, and Try "
            + "Again writes the notes once a model runs; nothing recorded is lost while the notes wait."
        const advice = part(host.area, "notesAdvice")
        const split = part(host.area, "notesSplit")
        tryVerify(() => advice.visible && advice.height > 300, 5000, "the advice wraps to many lines")
        verify(split.height >= host.area.leastSplitHeight, "the split keeps " + split.height)
        compare(advice.y, split.height + 8)
        verify(advice.mapToItem(host.area, 0, 0).y >= 16, "the advice starts inside the section")
        compare(host.area.implicitHeight, 16 + split.height + advice.height + 8 + 8)
    }

    function test_editorsFollowTheScheme_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light, text: VondrelColors.lightText },
            { tag: "dark", scheme: VondrelTheme.Dark, text: VondrelColors.nightInk },
        ]
    }
    function test_editorsFollowTheScheme(data) {
        const host = makeLiteral({ typed: "Notes", enhanced: "Summary" })
        host.theme.scheme = data.scheme
        compare(field(host, "notesEditor").color, data.text)
        compare(field(host, "summaryEditor").color, data.text)
        compare(field(host, "notesEditor").font, MeetingPageRules.notesEditorFont())
    }

    function test_gallery_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light },
            { tag: "dark", scheme: VondrelTheme.Dark },
        ]
    }
    function test_gallery(data) {
        const host = makeLiteral({
            typed: "Budget review with Dana\n- Q3 numbers are in\n- Hiring freeze until October\n\nAsk about the **board deck**",
            enhanced: "## Decisions\n- Ship the budget on Friday\n- Dana owns the board slides\n\n## Follow-ups\n- Send the Q3 summary to finance",
            edited: [2, 5],
            banner: "Generating AI summary\u2026",
            badge: "Phi Mini",
        })
        host.theme.scheme = data.scheme
        host.height = host.area.implicitHeight
        // A bar beside each marked line once the summary is restyled; the
        // notes mark nothing.
        tryVerify(() => part(part(host.area, "summaryEditor"), "editedLineBars").bars.length === 2)
        compare(part(part(host.area, "notesEditor"), "editedLineBars").bars.length, 0)
        frames.rendered(host)
        verify(gallery.save(host, "notes-area-" + data.tag))
    }
}
