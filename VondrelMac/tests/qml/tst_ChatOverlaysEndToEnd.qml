import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// Two meetings in the program's window, indexed by the bag-of-words embedder,
// with a loopback stand-in for the Anthropic API: a question from a meeting
// page's chat bar and its answer; "All Meetings" emptying that page's
// conversation and an answer whose source opens the other meeting; the
// follow-up e-mail reaching the mail client; the command palette and the
// search opening pages from their key sequences; and the share menu's four
// files, each read back.
TestCase {
    id: testCase
    name: "ChatOverlaysEndToEnd"
    when: windowShown

    property ApplicationWindow window: null
    readonly property Item view: window ? window.contentView : null
    readonly property MainWindowState windowState: view ? view.windowState : null
    property string budgetID: ""
    property string launchID: ""
    property string previousModel: ""

    readonly property string launchSummary: "## Decisions\n- Launch **next week**\n- Sam ships the beta"

    function init() {
        // Offscreen windows cannot pass size limits on; anything else fails.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        budgetID = addMeeting("Budget review", [[0, "the budget review"], [1, "we will plan the quarter"]],
                              "- ask Bo", "## Decisions\n- The budget holds")
        launchID = addMeeting("Launch planning", [[0, "the launch date is next week"], [1, "we will ship"]],
                              "- ship it", launchSummary)
        pages.setSpeakerName(launchID, 1, "Sam")
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => findChild(view, "mainLayout") !== null)
        window.width = 1400
        window.height = 900
        tryCompare(findChild(view, "regularLayout"), "visible", true)
        activate()
        frames.rendered(window.contentItem)
    }

    // Keys go to the program's window, not the test's own, which the run
    // may have brought forward meanwhile.
    function activate() {
        window.requestActivate()
        tryVerify(() => window.active, 5000, "the program's window is active")
    }

    function cleanup() {
        if (window) {
            // The overlays go before the library changes under their models.
            windowState.showCommandPalette = false
            windowState.showSearch = false
            windowState.showShareMenu = ""
            for (const name of ["commandPalette", "searchOverlay"])
                tryVerify(() => findChild(view, name) === null, 2000, name)
            frames.dispose(window)
        }
        window = null
        // The old window goes before the library changes under its models.
        wait(0)
        chats.reset()
        headers.reset()
        recordings.reset()
        pages.reset()
        notesSupport.reset()
        AppState.knowledge.chatInput = ""
        AppState.knowledge.chatScope = "This Meeting"
        if (previousModel !== "")
            AppState.settings.aiSummaryModel = previousModel
        previousModel = ""
        keyCards.resetKeys()
        AppState.sheets.alertMessage = ""
    }

    // A meeting with its turns ([speaker, text]) and notes; returns its id.
    function addMeeting(title, turns, typed, summary) {
        const id = recordings.addRecording(title, false)
        for (const turn of turns)
            pages.addSpeakerTurn(id, turn[0], turn[1])
        notesSupport.setNotes(id, typed, summary, summary)
        return id
    }

    // The stand-in for the Anthropic API answers with a key saved and a
    // cloud model chosen.
    function useTheCloud() {
        chats.start("launch")
        AppState.ai.apiKeyInput = "sk-ant-api03-loopback"
        AppState.ai.saveAPIKey()
        previousModel = AppState.settings.aiSummaryModel
        AppState.settings.aiSummaryModel = "sonnet"
    }

    // The first shown item named `name` below `under` (the window's view by default).
    function part(name, under) {
        const found = shown(under || view, name)
        verify(found.length > 0, name)
        return found[0]
    }

    // The shown items named `name` below `item`, from the top down.
    function shown(item, name) {
        let found = []
        const walk = (node) => {
            for (let i = 0; i < node.children.length; ++i) {
                const child = node.children[i]
                if (child.objectName === name && child.visible)
                    found.push(child)
                walk(child)
            }
        }
        walk(item)
        return found.sort((a, b) => a.mapToItem(null, 0, 0).y - b.mapToItem(null, 0, 0).y)
    }

    // Clicks `item` once it has stopped moving (the strip slides up as
    // an answer comes in).
    function click(item) {
        verify(item)
        let at = null
        tryVerify(() => {
            const now = item.mapToItem(null, 0, 0)
            const still = at !== null && now.x === at.x && now.y === at.y
            at = now
            if (!still)
                wait(50)
            return still
        }, 3000, item.objectName + " comes to rest")
        frames.rendered(item)
        mouseClick(item)
    }

    // A page that has just opened can still move the focus as it settles
    // (the focus falls back to the window); the user clicks again.
    function focusByClicking(item) {
        for (let attempt = 0; attempt < 3 && !item.activeFocus; ++attempt) {
            click(item)
            for (let i = 0; i < 10 && !item.activeFocus; ++i)
                wait(100)
        }
        verify(item.activeFocus, item.objectName + " takes the focus")
    }

    function type(text) {
        for (const key of text)
            keyClick(key)
    }

    function openPage(id, title) {
        windowState.detailRecordingID = id
        tryVerify(() => shown(view, "meetingPage").length === 1 && shown(view, "meetingTitle").length > 0
                  && shown(view, "meetingTitle")[0].text === title, 5000, title + "'s page")
        frames.rendered(part("meetingPage"))
    }

    // The overlay `name` once it is loaded and has faded in.
    function shownOverlay(name) {
        let found = null
        tryVerify(() => {
            found = findChild(view, name)
            return found !== null && found.visible && found.parent.parent.opacity === 1
        }, 2000, name)
        return found
    }

    // The conversation's rows in the strip over the bar; none while it is hidden.
    function messages() {
        const strips = shown(view, "chatStrip")
        return strips.length > 0 ? shown(strips[0], "chatMessageRow") : []
    }

    // Types `question` into the chat bar, sends it with Return and waits
    // for the answer under it.
    function ask(question) {
        const field = part("chatBarField")
        tryVerify(() => field.enabled, 5000, "the bar takes questions")
        activate()
        focusByClicking(field)
        type(question)
        compare(field.text, question)
        keyClick(Qt.Key_Return)
        tryVerify(() => messages().length === 2 && messages()[1].role === "assistant", 15000,
                  "question and answer in the strip (" + AppState.sheets.alertMessage + ")")
        const rows = messages()
        compare(rows[0].role, "user")
        compare(rows[0].text, question)
        verify(!AppState.knowledge.isChatting)
        return rows[1]
    }

    function test_askingAboutAMeetingThenAcrossMeetingsThenAnEmail() {
        useTheCloud()
        chats.index([budgetID, launchID])
        tryVerify(() => chats.isIdle(), 30000, "both meetings indexed")
        openPage(budgetID, "Budget review")

        // The page's meeting alone: its transcript goes with the question,
        // and it says nothing of a launch.
        let answer = ask("When is the launch?")
        compare(answer.text, "I found nothing.")
        verify(part("chatStrip").visible)
        compare(chats.requestCount(), 1)
        verify(chats.systemPrompt(0).indexOf("we will plan the quarter") >= 0, chats.systemPrompt(0))
        verify(chats.systemPrompt(0).indexOf("the launch date") < 0, "only this meeting's transcript")

        // All Meetings empties this page's conversation.
        click(part("chatScope_allMeetings", part("chatScopePicker")))
        compare(AppState.knowledge.chatScope, "All Meetings")
        tryVerify(() => shown(view, "chatMessageRow").length === 0, 5000, "the conversation is cleared")

        // Across meetings the answer cites the launch meeting, and its chip opens it.
        answer = ask("When is the launch?")
        verify(/^The launch is next week \[src-\d+\]\.$/.test(answer.text), answer.text)
        const chips = shown(answer, "citationChip").filter(chip => chip.recordingID === launchID)
        compare(chips.length, 1, "the launch meeting is a source")
        compare(chips[0].title, "Launch planning")
        click(chips[0])
        const strip = part("chatStrip")
        tryCompare(windowState, "detailRecordingID", launchID, 5000, "chip at " + chips[0].mapToItem(strip, 0, 0)
                   + " in a strip of " + strip.height)
        compare(AppState.library.activeRecordingID, launchID)
        openPage(launchID, "Launch planning")

        // The follow-up e-mail of the page's meeting goes to the mail client.
        const requestsBefore = chats.requestCount()
        const email = part("followUpEmailButton")
        tryVerify(() => email.enabled)
        click(email)
        tryVerify(() => chats.openedURLs().length === 1, 15000, "the draft reaches the mail client (" + AppState.sheets.alertMessage + ")")
        compare(chats.openedURLs()[0],
                "mailto:?subject=Launch%20next%20week&body=Hi%20team,%0A%0AThe%20launch%20date%20is%20next%20week.")
        compare(chats.requestCount(), requestsBefore + 1)
        verify(chats.systemPrompt(requestsBefore).indexOf("we will ship") >= 0, "drafted from the launch meeting")
        compare(AppState.sheets.alertMessage, "")
    }

    function test_ctrlKFiltersThePaletteAndOpensAMeeting() {
        compare(windowState.detailRecordingID, "")
        keyClick(Qt.Key_K, Qt.ControlModifier)
        verify(windowState.showCommandPalette, "Ctrl+K reaches the menu command")
        const palette = shownOverlay("commandPalette")
        const field = part("paletteField", palette)
        tryVerify(() => field.activeFocus)
        const titles = () => shown(palette, "paletteRecordingRow").map(row => row.text)
        tryVerify(() => titles().length === 2, 2000, "both meetings before typing")
        type("launch p")
        compare(windowState.commandPaletteQuery, "launch p")
        tryVerify(() => titles().length === 1 && titles()[0] === "Launch planning", 2000, JSON.stringify(titles()))
        const row = shown(palette, "paletteRecordingRow")[0]
        tryVerify(() => row.height > 0)
        click(row)
        compare(windowState.detailRecordingID, launchID)
        verify(!windowState.showCommandPalette)
        tryVerify(() => findChild(view, "commandPalette") === null)
        openPage(launchID, "Launch planning")
    }

    function test_ctrlFFindsATranscriptHitAndOpensItsMeeting() {
        openPage(launchID, "Launch planning")
        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(windowState.showSearch, "Ctrl+F reaches the menu command")
        const overlay = shownOverlay("searchOverlay")
        const field = part("searchField", overlay)
        // What the user types goes into the field, without a click first.
        tryVerify(() => field.activeFocus, 2000, "the field takes the keys as the search opens")
        type("quarter")
        compare(windowState.searchText, "quarter")
        let hits = []
        tryVerify(() => {
            hits = shown(overlay, "searchResultRow")
            return hits.length === 1 && hits[0].height > 0
        }, 2000, "one hit")
        compare(hits[0].text, "Budget review")
        compare(hits[0].parent.matchType, "Transcript")
        verify(hits[0].parent.snippet.indexOf("quarter") >= 0, hits[0].parent.snippet)
        click(hits[0])
        compare(windowState.detailRecordingID, budgetID)
        compare(AppState.library.activeRecordingID, budgetID)
        verify(!windowState.showSearch)
        openPage(budgetID, "Budget review")
    }

    function test_theShareMenuWritesFilesThatReadBack_data() {
        return [
            { tag: "PDF", row: 0, file: "Launch planning.pdf" },
            { tag: "MS Word", row: 2, file: "Launch planning.rtf" },
            { tag: "Image", row: 3, file: "Launch planning.png" },
            { tag: "Markdown", row: 4, file: "Launch planning.md" },
        ]
    }
    function test_theShareMenuWritesFilesThatReadBack(data) {
        openPage(launchID, "Launch planning")
        headers.answerSavesIn(chats.exportFolder())
        const share = part("shareButton", part("meetingPage"))
        click(share)
        compare(windowState.showShareMenu, launchID)
        const menu = share.menu
        tryCompare(menu, "opened", true)
        const rows = shown(menu.contentItem, "shareMenuRow")
        compare(rows.length, 7)
        click(rows[data.row])
        compare(windowState.showShareMenu, "")
        tryVerify(() => headers.saveRequests().length === 1, 2000, "the save panel is asked")
        compare(headers.proposedNames(), [data.file])
        const file = chats.exportFolder() + "/" + data.file
        tryVerify(() => chats.readText(file) !== "", 5000, "the file is written (" + AppState.sheets.alertMessage + ")")
        compare(AppState.sheets.alertMessage, "")

        if (data.tag === "PDF") {
            const pdf = chats.readPdf(file)
            compare(pdf.problems, [])
            verify(pdf.pages.length >= 1)
            for (const page of pdf.pages)
                compare(page.mediaBox, [0, 0, 612, 792], "Letter")
            const text = pdf.pages[0].text
            verify(text.indexOf("Launch planning") >= 0, text)
            verify(text.indexOf("Decisions") >= 0, text)
            verify(text.indexOf("next week") >= 0, text)
            verify(text.indexOf("**") < 0 && text.indexOf("## ") < 0, "rendered, not marked up: " + text)
        } else if (data.tag === "MS Word") {
            const rtf = chats.readRtf(file)
            compare(rtf.problem, "")
            for (const words of ["Launch planning", "Decisions", "next week", "Sam ships the beta"])
                verify(rtf.html.indexOf(words) >= 0, words + " in " + rtf.html)
            verify(rtf.html.indexOf("**") < 0, rtf.html)
        } else if (data.tag === "Image") {
            const png = chats.readPng(file)
            compare(png.width, 1600)
            verify(png.height > 0)
            compare(png.corners[0], "#ffffffff", "a white corner")
        } else {
            compare(chats.readText(file), "# Launch planning\n\n" + launchSummary)
        }
    }
}
