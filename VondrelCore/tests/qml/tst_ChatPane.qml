import QtQuick
import QtTest
import VondrelCore

TestCase {
    id: testCase
    name: "ChatPane"
    when: windowShown
    visible: true
    width: 480
    height: 640

    // Any warning (a broken binding, a missing type) fails the test.
    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: paneComponent
        ChatPane {
            width: 420
            height: 600
        }
    }

    SignalSpy {
        id: sendSpy
        signalName: "send"
    }

    function makeMessages(count, prefix) {
        const list = []
        for (let i = 0; i < count; ++i)
            list.push({ id: (prefix || "m") + i, role: i % 2 ? "assistant" : "user",
                        text: "Message number " + i + " with enough words to take a line or two." })
        return list
    }

    // The last message's row sits at the bottom edge of the scroller.
    function lastMessageAtBottom(pane) {
        const scroller = findChild(pane, "messageScroller")
        const last = scroller.itemAtIndex(scroller.count - 1)
        return !pane.isScrolling && last !== null
            && Math.abs(last.y + last.height - (scroller.contentY + scroller.height)) < 1
    }

    // Once a call queued now has run, so has every call the pane queued
    // before it (its scrolls start from those), and the list is laid out.
    function settle(pane) {
        let ran = false
        Qt.callLater(() => { ran = true }) // qmllint disable type
        tryVerify(() => ran, 3000, "queued calls ran")
        verify(waitForItemPolished(findChild(pane, "messageScroller")))
    }

    function createPane(properties) {
        const pane = createTemporaryObject(paneComponent, testCase, properties || {})
        verify(pane)
        sendSpy.clear()
        sendSpy.target = pane
        return pane
    }

    function test_sendButtonEnabling_data() {
        return [
            { tag: "empty", text: "", typing: false, ready: false },
            { tag: "spaces", text: "   ", typing: false, ready: false },
            { tag: "tabs and spaces", text: "\t  \t", typing: false, ready: false },
            { tag: "words", text: "  hello ", typing: false, ready: true },
            { tag: "a line break", text: "\n", typing: false, ready: true },
            { tag: "answer coming", text: "hello", typing: true, ready: false }
        ]
    }

    function test_sendButtonEnabling(data) {
        const pane = createPane({ inputText: data.text, isTyping: data.typing })
        const button = findChild(pane, "sendButton")
        compare(button.enabled, data.ready)
        const icon = findChild(pane, "sendIcon")
        if (!data.typing) {
            const grey = pane.theme.textSecondary
            verify(Qt.colorEqual(icon.color, data.ready ? VondrelColors.tomato : Qt.rgba(grey.r, grey.g, grey.b, 0.6)), icon.color)
        } else {
            verify(!icon.visible)
            verify(findChild(pane, "sendSpinner").visible)
        }
        mouseClick(button)
        compare(sendSpy.count, data.ready ? 1 : 0)
    }

    function test_returnSendsWhateverTheFieldHolds() {
        const pane = createPane({ inputText: "   " })
        const field = findChild(pane, "inputField")
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(sendSpy.count, 1)
    }

    function test_typingWritesTheInputAndAnAnswerInProgressLocksTheField() {
        const pane = createPane()
        const field = findChild(pane, "inputField")
        field.forceActiveFocus()
        keyClick(Qt.Key_H)
        keyClick(Qt.Key_I)
        compare(pane.inputText, "hi")
        verify(pane.sendReady)

        pane.isTyping = true
        verify(!field.enabled)
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Return)
        compare(pane.inputText, "hi")
        compare(sendSpy.count, 0)
    }

    function test_suggestionReplacesTheTextThenSends() {
        const pane = createPane({ inputText: "something else" })
        const suggestion = findChild(pane, "suggestion:Summarize the action items")
        verify(suggestion)
        mouseClick(suggestion)
        compare(pane.inputText, "Summarize the action items")
        compare(findChild(pane, "inputField").text, "Summarize the action items")
        compare(sendSpy.count, 0) // not at once, but shortly after
        sendSpy.wait(2000)
        compare(sendSpy.count, 1)
    }

    function test_emptyStateAndTypingRowFollowTheInputs() {
        const pane = createPane()
        verify(pane.showsEmptyState)
        verify(findChild(pane, "suggestion:What were the main decisions?").visible)
        verify(!findChild(pane, "typingRow").visible)

        pane.isTyping = true
        verify(!pane.showsEmptyState)
        verify(findChild(pane, "typingRow").visible)

        pane.isTyping = false
        pane.messages = makeMessages(1)
        verify(!pane.showsEmptyState)
    }

    function test_scrollingFollowsNewMessagesButNotTheFirstShowing() {
        const pane = createPane({ messages: makeMessages(30) })
        const scroller = findChild(pane, "messageScroller")
        settle(pane)
        verify(!pane.isScrolling)
        verify(scroller.atYBeginning)
        verify(!scroller.atYEnd)

        pane.messages = makeMessages(31)
        tryVerify(() => lastMessageAtBottom(pane), 3000, "scrolled to the new last message")

        // Removing the last message scrolls to the new last one.
        scroller.contentY = scroller.originY
        pane.messages = makeMessages(30)
        tryVerify(() => lastMessageAtBottom(pane), 3000, "scrolled after a removal")

        // A text replaced in place keeps the position.
        scroller.contentY = scroller.originY
        const replaced = makeMessages(30)
        replaced[29].text = "Changed in place."
        pane.messages = replaced
        settle(pane)
        verify(!pane.isScrolling)
        verify(scroller.atYBeginning)

        // Clearing shows the empty state without scrolling anywhere.
        pane.messages = []
        settle(pane)
        verify(!pane.isScrolling)
        verify(pane.showsEmptyState)
    }

    function test_scrollingFollowsAnAnswerStartingButNotEnding() {
        const pane = createPane({ messages: makeMessages(30) })
        const scroller = findChild(pane, "messageScroller")
        settle(pane)
        pane.isTyping = true
        tryVerify(() => !pane.isScrolling && scroller.atYEnd, 3000, "scrolled to the typing row")

        scroller.contentY = scroller.originY
        pane.isTyping = false
        settle(pane)
        verify(!pane.isScrolling)
        verify(scroller.atYBeginning)
    }

    function test_answersAreMarkdownAndQuestionsAreLiteral() {
        const pane = createPane({ messages: [
            { id: "q", role: "user", text: "Is **this** bold?" },
            { id: "a", role: "assistant", text: "# Not a heading\n**Yes**, it is.\n\nNew paragraph.",
              citations: [{ recordingID: "R", title: "Sync", date: 0, tag: "src-1" }] }
        ] })
        const scroller = findChild(pane, "messageScroller")
        const question = scroller.itemAtIndex(0)
        compare(question.textItem.text, "Is **this** bold?")
        compare(question.textItem.textFormat, Text.PlainText)

        const answer = scroller.itemAtIndex(1).textItem
        compare(answer.textFormat, TextEdit.RichText)
        compare(answer.getText(0, answer.length), "# Not a heading\u2028Yes, it is.\u2028\u2028New paragraph.")
        verify(answer.selectByMouse)
        verify(answer.readOnly)
    }

    function test_onlyWebAndMailLinksReachTheHandler() {
        const opened = []
        const pane = createPane({ messages: [
            { id: "a", role: "assistant",
              text: "[web](https://example.com) [file](file:///etc/passwd) [script](javascript:alert(1)) [mail](mailto:a@example.com)" }
        ] })
        pane.linkHandler = url => opened.push(url)
        const answer = findChild(pane, "messageScroller").itemAtIndex(0).textItem
        // Click the middle of each link's first letter.
        // The script link's target stops at its first ")": the second stays text.
        for (const [word, position] of [["web", 0], ["file", 4], ["script", 9], ["mail", 17]]) {
            const place = answer.positionToRectangle(position + 1)
            mouseClick(answer, place.x, place.y + place.height / 2)
        }
        compare(opened, ["https://example.com", "mailto:a@example.com"])

        // Without a handler nothing opens.
        pane.linkHandler = null
        const place = answer.positionToRectangle(1)
        mouseClick(answer, place.x, place.y + place.height / 2)
        compare(opened.length, 2)
    }
}
