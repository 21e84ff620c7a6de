import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// A recipe run and a chat answer held on meeting A by the loopback stand-in
// for the cloud's text model, while the user looks at meeting B: B's recipe
// sheet and B's chat show nothing of A's work, and A shows its result once
// the user is back.
TestCase {
    id: testCase
    name: "WorkOnAnotherMeeting"
    when: windowShown
    visible: true
    width: 1100
    height: 760

    readonly property string answer: "## Action items\n- Ann ships the release on Friday"

    Component {
        id: sheetHost
        Rectangle {
            property alias modals: modals
            width: testCase.width
            height: testCase.height
            color: shownTheme.background
            MainWindowState { id: shownState }
            VondrelTheme { id: shownTheme }
            MainWindowModals {
                id: modals
                anchors.fill: parent
                windowState: shownState
                theme: shownTheme
            }
        }
    }

    Component {
        id: detailHost
        Rectangle {
            id: host
            readonly property MainWindowState windowState: MainWindowState {}
            readonly property VondrelTheme theme: VondrelTheme {}
            width: testCase.width
            height: testCase.height
            color: theme.background
            DetailColumn {
                anchors.fill: parent
                windowState: host.windowState
                theme: host.theme
            }
        }
    }

    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        recipeSheets.reset()
    }

    function cleanup() {
        cloudNotes.releaseAnswers()
        tryVerify(() => !AppState.knowledge.isRunningRecipe && !AppState.knowledge.isChatting, 10000)
        AppState.sheets.showRecipeSheet = false
        cloudNotes.reset()
        keyCards.resetKeys()
        recipeSheets.reset()
        chatViews.reset()
        recordings.reset()
    }

    function addMeeting(title, line) {
        const id = recordings.addRecording(title, false)
        pages.setSpeakerName(id, 0, "Ann")
        pages.addSpeakerTurn(id, 0, line)
        return id
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function click(item) {
        verify(item.visible, item.objectName + " shown")
        mouseClick(item)
    }

    // The card of that name, scrolled into view.
    function card(view, name) {
        const list = part(view, "recipeCards")
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            list.forceLayout()
            for (let j = 0; j < list.contentItem.children.length; ++j) {
                const slot = list.contentItem.children[j]
                const found = slot.children.length > 0 ? slot.children[0] : null
                if (found && found.objectName === "recipeCard" && slot.visible && found.name === name) {
                    frames.rendered(found)
                    return found
                }
            }
        }
        verify(false, "no card " + name)
    }

    function rowTexts(list) {
        const column = findChild(list, "chatMessageColumn")
        const texts = []
        for (let i = 0; i < column.children.length; ++i)
            if (column.children[i].objectName === "chatMessageRow")
                texts.push(column.children[i].role + ":" + column.children[i].text)
        return texts
    }

    function test_theRecipeSheetOnBShowsNothingOfARunOnA() {
        const a = addMeeting("Budget review", "We ship Friday.")
        const b = addMeeting("Hiring sync", "We hire two engineers.")
        cloudNotes.start(answer, "Budget review")
        cloudNotes.holdAnswers()
        AppState.library.activeRecordingID = a
        const window = createTemporaryObject(sheetHost, testCase)
        AppState.sheets.showRecipeSheet = true
        tryCompare(window.modals.recipeSheet, "opened", true)
        let view = null
        tryVerify(() => (view = findChild(window.modals.recipeSheet.contentItem, "recipeListView")) !== null)
        frames.rendered(view)
        click(part(card(view, "Action Items"), "recipeRunButton"))
        tryVerify(() => card(view, "Action Items").active, 5000, "the run shows on A")

        // The user moves on to B with the sheet open.
        AppState.library.activeRecordingID = b
        tryCompare(part(view, "recipeSheetTarget"), "text", "On \u201CHiring sync\u201D")
        verify(AppState.knowledge.isRunningRecipe, "A's run goes on")
        verify(!card(view, "Action Items").active, "no running card on B")
        verify(!part(view, "recipeResultPanel").visible, "no result on B")

        // A run asked for on B meanwhile is refused there, in words.
        click(part(card(view, "Meeting Summary"), "recipeRunButton"))
        tryCompare(part(view, "recipeResultPanel"), "visible", true)
        const notice = "Another recipe is still running on \u201CBudget review\u201D. Run this one when it has finished."
        compare(part(view, "recipeOutputText").text, notice)
        verify(!card(view, "Meeting Summary").active)

        cloudNotes.releaseAnswers()
        tryCompare(AppState.knowledge, "isRunningRecipe", false, 10000)
        compare(cloudNotes.requestBodies().length, 1, "the refused run asked nothing")
        compare(part(view, "recipeOutputText").text, notice, "A's result does not land on B")

        // Back on A: its result.
        AppState.library.activeRecordingID = a
        tryCompare(part(view, "recipeOutputText"), "text", answer)
        verify(!card(view, "Action Items").active)
    }

    function test_aQuestionOnALeavesBsFieldFreeAndBWithoutThinking() {
        cloudNotes.start("It is tight.", "Budget review")
        cloudNotes.holdAnswers()
        const a = addMeeting("Budget review", "The budget is tight.")
        const b = addMeeting("Hiring sync", "We hire two engineers.")
        const bsConversation = ["user:Who do we hire?", "assistant:Two engineers."]
        chatViews.setConversation(b, [{ role: "user", text: "Who do we hire?" }, { role: "assistant", text: "Two engineers." }])
        const host = createTemporaryObject(detailHost, testCase)
        host.windowState.detailRecordingID = a
        let field = null
        tryVerify(() => (field = findChild(host, "chatBarField")) !== null && field.enabled, 5000, "A's field")
        tryCompare(findChild(host, "meetingColumn"), "opacity", 1)
        frames.rendered(host)

        field.forceActiveFocus()
        for (const character of "Is it tight?")
            keyClick(character)
        keyClick(Qt.Key_Return)
        const list = part(host, "chatStripList")
        tryVerify(() => findChild(list, "thinkingRow").visible, 5000, "A thinks")
        verify(!field.enabled, "no second question on A while it is answered")
        compare(AppState.knowledge.chattingRecordingIDs, [a])

        // B opened while A's answer is pending.
        host.windowState.detailRecordingID = b
        tryCompare(AppState.knowledge, "chatRecordingID", b)
        tryVerify(() => JSON.stringify(rowTexts(list)) === JSON.stringify(bsConversation), 5000, "B's conversation")
        tryVerify(() => field.enabled, 5000, "B's field takes a question")
        verify(list.visible, "B's conversation is on screen")
        verify(!findChild(list, "thinkingRow").visible, "no thinking row on B")

        cloudNotes.releaseAnswers()
        tryVerify(() => !AppState.knowledge.isChatting, 10000)
        compare(rowTexts(list), bsConversation, "A's answer does not land on B")

        host.windowState.detailRecordingID = a
        tryVerify(() => JSON.stringify(rowTexts(list)) === JSON.stringify(["user:Is it tight?", "assistant:It is tight."]),
            5000, "A's answer on A")
        verify(!findChild(list, "thinkingRow").visible)
    }
}
