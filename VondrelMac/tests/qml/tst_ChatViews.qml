import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The meeting chat in the detail column over the program's state: asking
// from the bar, the three layouts and their ways out, a panel's question,
// the scope picker, the disabled fields, a citation, the strip's height and
// scrolling, the menu's Show Chat Panel, and the gallery.
TestCase {
    id: testCase
    name: "ChatViews"
    when: windowShown
    visible: true
    width: 1100
    height: 760

    Component {
        id: detailHost
        Rectangle {
            id: host
            property bool dark: false
            property alias detail: detail
            readonly property MainWindowState windowState: MainWindowState {}
            readonly property VondrelTheme theme: VondrelTheme { scheme: host.dark ? VondrelTheme.Dark : VondrelTheme.Light }
            width: 1100
            height: 760
            color: theme.background
            DetailColumn {
                id: detail
                anchors.fill: parent
                windowState: host.windowState
                theme: host.theme
            }
        }
    }

    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
    }

    function cleanup() {
        AppState.sheets.alertMessage = ""
        cards.reset()
        chatViews.reset()
        panels.reset()
        recordings.reset()
    }

    // A meeting with spoken turns (or none), open in a detail column.
    function openMeeting(options) {
        const settings = Object.assign({ title: "Launch review", turns: true, dark: false }, options || {})
        const id = recordings.addRecording(settings.title, false)
        if (settings.turns) {
            panels.addTurn(id, 0, 0, "The launch moves to next week.")
            panels.addTurn(id, 1, 4, "Then the budget review follows.")
        }
        const host = createTemporaryObject(detailHost, testCase, { dark: settings.dark })
        verify(host)
        host.windowState.detailRecordingID = id
        tryVerify(() => findChild(host, "chatInputBar") !== null && findChild(host, "meetingPage") !== null)
        // Clicks go where the page is once it has moved in.
        tryCompare(findChild(host, "meetingColumn"), "opacity", 1)
        tryCompare(findChild(host, "homeColumn"), "visible", false)
        frames.rendered(host)
        return { id: id, host: host, windowState: host.windowState }
    }

    function messageRows(list) {
        const found = []
        const column = findChild(list, "chatMessageColumn")
        for (let i = 0; i < column.children.length; ++i)
            if (column.children[i].objectName === "chatMessageRow")
                found.push(column.children[i])
        return found
    }

    function rowTexts(list) {
        return messageRows(list).map(row => row.role + ":" + row.text)
    }

    function typeQuestion(field, text) {
        field.forceActiveFocus()
        keyClick(Qt.Key_A, Qt.ControlModifier)
        for (const character of text)
            keyClick(character)
    }

    // ---- Asking from the bar -------------------------------------------------

    function test_askingFromTheBarShowsTheStripThenTheAnswer() {
        cards.useHeldTitleModel("It moves to next week.")
        const meeting = openMeeting({ dark: true })
        const other = recordings.addRecording("Another meeting", false)
        AppState.library.activeRecordingID = other
        const strip = findChild(meeting.host, "chatStrip")
        const field = findChild(meeting.host, "chatBarField")
        const send = findChild(meeting.host, "chatSendButton")
        compare(strip.height, 0, "no strip before the first message")
        verify(!findChild(meeting.host, "chatConversationToggle").visible)
        verify(!send.visible)
        compare(field.placeholderText, "Ask about this meeting\u2026")

        typeQuestion(field, "When is the launch?")
        compare(AppState.knowledge.chatInput, "When is the launch?", "the field edits the state's question")
        verify(send.visible)
        keyClick(Qt.Key_Return)
        compare(AppState.library.activeRecordingID, meeting.id, "the page's meeting is asked about")
        verify(meeting.windowState.inlineChatExpanded)
        const list = findChild(strip, "chatStripList")
        tryVerify(() => rowTexts(list).length === 1)
        compare(rowTexts(list), ["user:When is the launch?"])
        compare(AppState.knowledge.chatInput, "", "the question leaves the field")
        verify(!send.visible)
        tryVerify(() => AppState.knowledge.isChatting)
        verify(!field.enabled, "no second question while one is answered")
        tryVerify(() => strip.height > 0 && strip.opacity === 1)
        verify(findChild(list, "thinkingRow").visible)
        gallery.save(meeting.host, "chat-strip-thinking-dark")

        cards.releaseTitle()
        tryVerify(() => rowTexts(list).length === 2, 5000)
        compare(rowTexts(list)[1], "assistant:It moves to next week.")
        tryVerify(() => !findChild(list, "thinkingRow").visible)
        verify(field.enabled)
        verify(findChild(messageRows(list)[1], "answerMark").visible)
        verify(!findChild(messageRows(list)[0], "answerMark").visible)

        const toggle = findChild(meeting.host, "chatConversationToggle")
        const badge = findChild(toggle, "chatBadge")
        verify(toggle.visible)
        compare(findChild(toggle, "chatBadgeText").text, "2", "questions and answers both count")
        tryCompare(badge, "opacity", 0)
        mouseClick(toggle)
        verify(!meeting.windowState.inlineChatExpanded)
        tryCompare(strip, "height", 0)
        tryCompare(badge, "opacity", 1)
    }

    function test_aBlankQuestionIsNotAsked() {
        const meeting = openMeeting()
        const field = findChild(meeting.host, "chatBarField")
        typeQuestion(field, " \t")
        AppState.knowledge.chatInput = " \t\u00a0"
        verify(!findChild(meeting.host, "chatSendButton").visible)
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        verify(!meeting.windowState.inlineChatExpanded)
        compare(AppState.knowledge.chatMessages.count, 0)
        compare(AppState.knowledge.chatInput, " \t\u00a0", "nothing is sent, so nothing is emptied")
    }

    function test_withoutSpeechTheFieldsAndTheEmailWaitButTheSendButtonShows() {
        const meeting = openMeeting({ turns: false })
        AppState.knowledge.chatInput = "Anything?"
        verify(!findChild(meeting.host, "chatBarField").enabled)
        verify(!findChild(meeting.host, "followUpEmailButton").enabled)
        verify(findChild(meeting.host, "chatSendButton").visible)
        verify(findChild(meeting.host, "chatScope_allMeetings").enabled, "the pickers stay usable")
        mouseClick(findChild(meeting.host, "chatModeButton_sidebar"))
        tryVerify(() => findChild(meeting.host, "chatPanelField") !== null)
        verify(!findChild(meeting.host, "chatPanelField").enabled)
    }

    // ---- Layouts ---------------------------------------------------------------

    function test_theSidePanelOpensFromItsButtonAndClosesWithItsOwn() {
        const meeting = openMeeting()
        const column = findChild(meeting.host, "chatColumn")
        mouseClick(findChild(meeting.host, "chatModeButton_sidebar"))
        compare(meeting.windowState.chatMode, "sidebar")
        verify(meeting.windowState.inlineChatExpanded)
        tryCompare(column, "width", 360)
        const panel = findChild(column, "inlineChatPanel")
        verify(findChild(panel, "sideChatEmpty").visible)
        verify(!findChild(meeting.host, "chatBarField").visible, "the question field moves to the panel")
        verify(findChild(panel, "chatPanelField").visible)
        verify(!findChild(meeting.host, "chatConversationToggle").visible)
        frames.rendered(meeting.host)
        gallery.save(meeting.host, "chat-side-panel-empty")

        const close = findChild(panel, "closeChatButton")
        compare(close.Accessible.name, "Close chat")
        mouseClick(close)
        verify(!meeting.windowState.inlineChatExpanded)
        compare(meeting.windowState.chatMode, "sidebar")
        tryCompare(column, "visible", false)
        mouseClick(findChild(meeting.host, "chatModeButton_sidebar"))
        verify(meeting.windowState.inlineChatExpanded, "the current layout's button opens it again")
    }

    function test_theFullPanelReplacesTheBodyUntilBackToNotes() {
        const meeting = openMeeting()
        const pageSlot = findChild(meeting.host, "meetingPageSlot")
        mouseClick(findChild(meeting.host, "chatModeButton_full"))
        compare(meeting.windowState.chatMode, "full")
        verify(meeting.windowState.inlineChatExpanded)
        let panel = null
        tryVerify(() => (panel = findChild(meeting.host, "chatPanel")) !== null)
        verify(!pageSlot.visible)
        compare(findChild(panel, "chatPanelTitle").text, "Launch review")
        verify(findChild(panel, "fullChatEmpty").visible)
        compare(findChild(meeting.host, "chatColumn").width, 0, "no side panel in the full layout")

        mouseClick(findChild(panel, "backToNotesButton"))
        verify(!meeting.windowState.inlineChatExpanded)
        compare(meeting.windowState.chatMode, "full")
        verify(pageSlot.visible)
        tryVerify(() => findChild(meeting.host, "chatPanel") === null)

        mouseClick(findChild(meeting.host, "chatModeButton_bottom"))
        compare(meeting.windowState.chatMode, "bottom")
        verify(!meeting.windowState.inlineChatExpanded, "the bottom layout keeps the conversation's state")
    }

    function test_aPanelQuestionKeepsTheLayoutAndAScopeChangeEmptiesThePage() {
        cards.useHeldTitleModel("Next week.")
        const meeting = openMeeting()
        const elsewhere = recordings.addRecording("Budget sync", false)
        chatViews.setConversation(elsewhere, [{ role: "user", text: "Kept?" }])
        mouseClick(findChild(meeting.host, "chatModeButton_sidebar"))
        let field = null
        tryVerify(() => (field = findChild(meeting.host, "chatPanelField")) !== null && field.visible)
        tryCompare(findChild(meeting.host, "chatColumn"), "width", 360)
        typeQuestion(field, "When?")
        compare(AppState.knowledge.chatInput, "When?")
        const send = findChild(meeting.host, "chatPanelSendButton")
        tryVerify(() => send.visible && send.width > 0)
        frames.rendered(meeting.host)
        mouseClick(send)
        compare(AppState.library.activeRecordingID, meeting.id)
        verify(meeting.windowState.inlineChatExpanded)
        compare(meeting.windowState.chatMode, "sidebar")
        const list = findChild(meeting.host, "sideChatList")
        tryVerify(() => rowTexts(list).length === 1 && list.visible)

        // Both pickers show the one scope; either change empties this page.
        const pickers = [findChild(meeting.host, "chatBarControls"), findChild(meeting.host, "chatPanelInputArea")]
        mouseClick(findChild(pickers[1], "chatScope_allMeetings"))
        compare(AppState.knowledge.chatScope, "All Meetings")
        for (const picker of pickers)
            verify(findChild(picker, "chatScope_allMeetings").isCurrent)
        compare(AppState.knowledge.chatMessages.count, 0, "the page's conversation is emptied")
        compare(field.placeholderText, "Search across all meetings\u2026")
        cards.releaseTitle()
        tryVerify(() => !AppState.knowledge.isChatting, 5000)
        compare(AppState.knowledge.chatMessages.count, 0, "the late answer is dropped")
        AppState.knowledge.chatRecordingID = elsewhere
        compare(AppState.knowledge.chatMessages.count, 1, "another meeting's conversation stays")
    }

    // ---- Messages ------------------------------------------------------------

    function test_messagesAreVerbatimAndACitationOpensItsMeeting() {
        const meeting = openMeeting()
        const cited = recordings.addRecording("Budget sync", false)
        AppState.library.activeRecordingID = meeting.id
        chatViews.setConversation(meeting.id, [
            { role: "user", text: "What about **money**?" },
            { role: "assistant", text: "See the budget sync [src-0].", citations: [
                { recordingID: cited, title: "Budget sync", tag: "[src-0]" },
                { recordingID: meeting.id, title: "Launch review", tag: "[src-1]" }] },
        ])
        meeting.windowState.inlineChatExpanded = true
        const list = findChild(meeting.host, "chatStripList")
        tryVerify(() => messageRows(list).length === 2)
        tryCompare(findChild(meeting.host, "chatStrip"), "opacity", 1)
        compare(findChild(messageRows(list)[0], "messageText").text, "What about **money**?")
        compare(findChild(messageRows(list)[0], "messageText").textFormat, Text.PlainText)
        verify(!findChild(messageRows(list)[0], "citationStrip").visible)
        const chip = findChild(messageRows(list)[1], "citationChip")
        compare(chip.title, "Budget sync")
        frames.rendered(meeting.host)
        mouseClick(chip)
        compare(AppState.library.activeRecordingID, cited, "the cited meeting becomes active first")
        compare(meeting.windowState.detailRecordingID, cited)
        tryCompare(AppState.knowledge, "chatRecordingID", cited)
        compare(AppState.knowledge.chatMessages.count, 0, "the cited meeting shows its own conversation")
    }

    function test_aLongConversationIsCutTo300AndScrolledToItsEnd() {
        const meeting = openMeeting()
        const messages = []
        for (let i = 0; i < 12; ++i)
            messages.push({ role: i % 2 ? "assistant" : "user", text: "Message " + i + " about the launch and the budget." })
        chatViews.setConversation(meeting.id, messages.slice(0, 11))
        meeting.windowState.inlineChatExpanded = true
        const strip = findChild(meeting.host, "chatStrip")
        const list = findChild(strip, "chatStripList")
        tryCompare(strip, "height", 300)
        chatViews.setConversation(meeting.id, messages)
        tryVerify(() => list.contentY > 0 && Math.abs(list.contentY + list.height - list.contentHeight) < 1,
            2000, "the new last row is scrolled to the bottom edge")
        list.contentY = 0
        chatViews.setChatting(meeting.id, true)
        tryVerify(() => Math.abs(list.contentY + list.height - list.contentHeight) < 1, 2000, "the thinking row comes into view")
    }

    function test_showChatPanelFromTheMenusFlipsTheConversation() {
        verify(MenuCommands.isEnabled("showChat"))
        const view = createTemporaryObject(contentViewHost, testCase)
        const state = view.windowState
        MenuCommands.trigger("showChat")
        verify(state.inlineChatExpanded)
        MenuCommands.trigger("showChat")
        verify(!state.inlineChatExpanded)
    }

    Component {
        id: contentViewHost
        ContentView {
            width: 900
            height: 600
            theme: VondrelTheme {}
        }
    }

    // ---- Gallery -------------------------------------------------------------

    function test_gallery_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_gallery(data) {
        const meeting = openMeeting({ dark: data.dark })
        const cited = recordings.addRecording("Budget sync", false)
        chatViews.setConversation(meeting.id, [
            { role: "user", text: "When does the launch happen?" },
            { role: "assistant", text: "The launch moves to next week, after the budget review [src-0] [src-1].", citations: [
                { recordingID: cited, title: "Budget sync", tag: "[src-0]" },
                { recordingID: meeting.id, title: "Launch review", tag: "[src-1]" }] },
            { role: "user", text: "Who owns it?" },
        ])
        chatViews.setChatting(meeting.id, true)
        meeting.windowState.inlineChatExpanded = true
        tryCompare(findChild(meeting.host, "chatStrip"), "opacity", 1)
        frames.rendered(meeting.host)
        verify(gallery.save(meeting.host, "chat-strip-" + data.tag))
        chatViews.setChatting(meeting.id, false)
        mouseClick(findChild(meeting.host, "chatModeButton_sidebar"))
        tryCompare(findChild(meeting.host, "chatColumn"), "width", 360)
        frames.rendered(meeting.host)
        verify(gallery.save(meeting.host, "chat-side-panel-" + data.tag))
        mouseClick(findChild(meeting.host, "chatModeButton_full"))
        tryVerify(() => findChild(meeting.host, "fullChatList") !== null)
        tryCompare(findChild(meeting.host, "chatColumn"), "visible", false)
        frames.rendered(meeting.host)
        verify(gallery.save(meeting.host, "chat-full-panel-" + data.tag))
        chatViews.setConversation(meeting.id, [])
        frames.rendered(meeting.host)
        verify(gallery.save(meeting.host, "chat-full-panel-empty-" + data.tag))
    }
}
