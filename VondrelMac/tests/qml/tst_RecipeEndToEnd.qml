import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// Recipes through the main window, with a loopback stand-in for the cloud's
// text model: with a meeting's page open, View ▸ Recipes… runs "Action
// Items" on that meeting and shows the stand-in's answer; a recipe written
// in the editor is in the library file the next start reads.
TestCase {
    id: testCase
    name: "RecipeEndToEnd"
    when: windowShown

    property ApplicationWindow window: null

    function init() {
        // Offscreen windows cannot pass size limits on; anything else fails.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
    }

    function cleanup() {
        tryCompare(AppState.knowledge, "isRunningRecipe", false, 10000)
        AppState.sheets.showRecipeSheet = false
        if (window)
            frames.dispose(window)
        window = null
        cloudNotes.reset()
        keyCards.resetKeys()
        recordings.reset()
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function click(item) {
        verify(item.visible, item.objectName)
        frames.rendered(item)
        mouseClick(item)
    }

    function runButtonOf(view, name) {
        const list = part(view, "recipeCards")
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            for (let i = 0; i < list.contentItem.children.length; ++i) {
            const slot = list.contentItem.children[i]
                const card = slot.children.length > 0 ? slot.children[0] : null
                if (card && card.objectName === "recipeCard" && card.name === name)
                    return part(card, "recipeRunButton")
            }
        }
        verify(false, "no card " + name)
    }

    function test_actionItemsOnTheOpenMeetingAndARecipeKeptForTheNextStart() {
        const answer = "- Ann sends the budget to finance\n- Bo books the offsite"
        cloudNotes.start(answer, "Budget review")
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        frames.rendered(window.contentItem)
        AppState.onboarding.finishOnboarding()
        window.width = 1400
        window.height = 900
        const layout = () => findChild(window.contentView, "mainLayout")
        tryVerify(() => layout() !== null)
        tryVerify(() => !AppState.library.isLoadingLibrary && AppState.knowledge.recipes.count === 6, 5000, "started up")

        const standup = recordings.addRecording("Standup", false)
        pages.addSpeakerTurn(standup, 0, "Nothing new today.")
        const budget = recordings.addRecording("Budget review", false)
        pages.setSpeakerName(budget, 0, "Ann")
        pages.addSpeakerTurn(budget, 0, "I send the budget to finance.")
        pages.addSpeakerTurn(budget, 1, "I book the offsite.")
        AppState.library.activeRecordingID = standup

        // The meeting's page is open; the menu opens the sheet on it.
        const windowState = window.contentView.windowState
        windowState.detailRecordingID = budget
        tryVerify(() => findChild(layout(), "meetingPage") !== null, 5000, "the page")
        MenuCommands.trigger("recipes")
        const sheet = part(layout(), "recipeSheet")
        tryCompare(sheet, "opened", true)
        let view = null
        tryVerify(() => (view = findChild(sheet.contentItem, "recipeListView")) !== null)
        compare(AppState.library.activeRecordingID, budget)
        compare(part(view, "recipeSheetTarget").text, "On \u201CBudget review\u201D")

        // The program may raise an alert of its own over the window (no
        // speaker model to fetch); the user dismisses it and clicks again.
        const started = () => AppState.knowledge.isRunningRecipe || AppState.knowledge.recipeOutputs[budget] !== undefined
        const alerts = []
        for (let attempt = 0; attempt < 3 && !started(); ++attempt) {
            if (AppState.sheets.alertMessage !== "") {
                alerts.push(AppState.sheets.alertMessage)
                AppState.sheets.alertMessage = ""
            }
            click(runButtonOf(view, "Action Items"))
            for (let i = 0; i < 20 && !started(); ++i)
                wait(50)
        }
        verify(started(), "the run started (alerts: " + JSON.stringify(alerts) + ")")
        const panel = part(view, "recipeResultPanel")
        tryCompare(panel, "visible", true, 15000)
        compare(part(panel, "recipeOutputText").text, answer)
        const bodies = cloudNotes.requestBodies()
        compare(bodies.length, 1)
        verify(bodies[0].indexOf("[00:00] Ann: I send the budget to finance.") >= 0, bodies[0])
        verify(bodies[0].indexOf("[00:03] Speaker 2: I book the offsite.") >= 0, bodies[0])
        verify(bodies[0].indexOf("Nothing new today.") < 0, "not the other meeting")

        // A recipe written in the editor.
        click(part(view, "recipeCreateButton"))
        const editorSheet = part(view, "newRecipeSheet")
        tryCompare(editorSheet, "opened", true)
        let editor = null
        tryVerify(() => (editor = findChild(editorSheet.contentItem, "recipeEditorView")) !== null)
        click(part(editor, "recipeNameField"))
        for (const key of "Budget owners")
            keyClick(key)
        click(part(editor, "recipePromptField"))
        for (const key of "Who owns which budget line?")
            keyClick(key)
        click(part(editor, "recipeEditorSave"))
        tryCompare(editorSheet, "visible", false)
        tryVerify(() => recipeSheets.recipeNamesInLibraryFile()[0] === "Budget owners", 10000,
                  JSON.stringify(recipeSheets.recipeNamesInLibraryFile()))
        compare(recipeSheets.recipeNamesInLibraryFile().length, 7, "the six built-ins stay beside it")

        click(part(view, "recipeSheetCloseButton"))
        tryCompare(sheet, "visible", false)
        compare(AppState.sheets.showRecipeSheet, false)
    }
}
