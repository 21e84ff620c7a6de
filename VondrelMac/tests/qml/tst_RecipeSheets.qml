import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The recipe sheet and its editor in the window's sheet slot, on the
// program's state with a loopback stand-in for the cloud's text model: the
// tabs, a run while the model holds its answer, the result panel with Copy
// and Close, a run outliving the sheet, creating, editing and deleting
// recipes, the recording the runs use, and pictures of both sheets.
TestCase {
    id: testCase
    name: "RecipeSheets"
    when: windowShown
    visible: true
    width: 900
    height: 760

    Component {
        id: windowComponent
        Rectangle {
            property alias modals: modals
            property alias windowState: shownState
            property alias theme: shownTheme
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

    readonly property string answer: "## Action items\n- Ann ships the release on Friday\n- Bo books the venue"

    function init() {
        failOnWarning(/.*/)
        recipeSheets.reset()
    }

    function cleanup() {
        cloudNotes.releaseAnswers()
        tryCompare(AppState.knowledge, "isRunningRecipe", false, 10000)
        AppState.sheets.showRecipeSheet = false
        cloudNotes.reset()
        keyCards.resetKeys()
        recipeSheets.reset()
        recordings.reset()
    }

    // A meeting whose turns a run sends; it becomes the active recording.
    function addMeeting(title, lines) {
        const id = recordings.addRecording(title, false)
        pages.setSpeakerName(id, 0, "Ann")
        pages.setSpeakerName(id, 1, "Bo")
        lines.forEach((line, index) => pages.addSpeakerTurn(id, index % 2, line))
        return id
    }

    function openSheet(scheme) {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        if (scheme !== undefined)
            window.theme.scheme = scheme
        AppState.sheets.showRecipeSheet = true
        return window
    }

    function listView(window) {
        const sheet = window.modals.recipeSheet
        tryCompare(sheet, "opened", true)
        let view = null
        tryVerify(() => (view = findChild(sheet.contentItem, "recipeListView")) !== null)
        frames.rendered(view)
        return view
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    // The cards shown, top to bottom.
    function cards(view) {
        const list = part(view, "recipeCards")
        list.forceLayout()
        const shown = []
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const slot = list.contentItem.children[i]
            const card = slot.children.length > 0 ? slot.children[0] : null
            if (card && card.objectName === "recipeCard" && slot.visible)
                shown.push(card)
        }
        return shown.sort((a, b) => a.parent.y - b.parent.y)
    }

    function cardNames(view) {
        return cards(view).map(card => card.name)
    }

    function card(view, name) {
        const list = part(view, "recipeCards")
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            const found = cards(view).find(c => c.name === name)
            if (found) {
                frames.rendered(found)
                return found
            }
        }
        verify(false, "no card " + name)
    }

    function click(item) {
        verify(item.visible, item.objectName + " shown")
        mouseClick(item)
    }

    function chooseFromCardMenu(view, name, itemName) {
        const shown = card(view, name)
        click(part(shown, "recipeCardMenuButton"))
        const menu = part(shown, "recipeCardMenu")
        tryCompare(menu, "opened", true)
        frames.rendered(menu.contentItem)
        // A hidden item takes no room.
        const item = part(menu.contentItem, itemName)
        const offered = item.height > 0
        if (offered)
            item.triggered()
        return offered
    }

    // The result panel, scrolled into view below the cards.
    function resultPanel(view) {
        const list = part(view, "recipeCards")
        list.positionViewAtEnd()
        const panel = part(view, "recipeResultPanel")
        frames.rendered(panel)
        return panel
    }

    function editorOf(view, sheetName) {
        const sheet = part(view, sheetName)
        tryCompare(sheet, "opened", true)
        let editor = null
        tryVerify(() => (editor = findChild(sheet.contentItem, "recipeEditorView")) !== null)
        frames.rendered(editor)
        return editor
    }

    function typeText(text) {
        for (const character of text)
            keyClick(character)
    }

    // ---- The list -------------------------------------------------------------------

    function test_tabsShowTheirRecipesInTheStoredOrder() {
        const view = listView(openSheet())
        compare(part(view, "recipeSheetTitle").text, "RECIPES")
        compare(cardNames(view), ["Meeting Summary", "Action Items", "Customer Discovery", "Sprint Retro", "1:1 Follow-up",
                                  "Key Decisions"])
        verify(cards(view).every(c => part(c, "recipeCardBuiltIn").visible))
        click(part(view, "recipeTab_General"))
        compare(view.selectedCategory, "General")
        verify(part(view, "recipeTab_General").selected && !part(view, "recipeTab_All").selected)
        compare(cardNames(view), ["Meeting Summary", "Action Items", "1:1 Follow-up", "Key Decisions"])
        click(part(view, "recipeTab_Sales"))
        compare(cardNames(view), ["Customer Discovery"])
        verify(!part(view, "recipeEmptyState").visible)
        // A category without recipes shows the empty state.
        view.selectedCategory = "Design"
        compare(cardNames(view), [])
        verify(part(view, "recipeEmptyState").visible)
    }

    function test_withoutARecordingEveryRunButtonIsDisabled() {
        AppState.library.activeRecordingID = ""
        const view = listView(openSheet())
        compare(part(view, "recipeSheetTarget").text, "No recording selected")
        for (const c of cards(view)) {
            const run = part(c, "recipeRunButton")
            verify(!run.enabled, c.name)
            compare(run.Accessible.description, "Select a recording first")
        }
        click(part(card(view, "Action Items"), "recipeRunButton"))
        verify(!AppState.knowledge.isRunningRecipe)
        // The card menus and Create Recipe still work.
        chooseFromCardMenu(view, "Action Items", "recipeCardEdit")
        const editor = editorOf(view, "editRecipeSheet")
        click(part(editor, "recipeEditorCancel"))
        tryCompare(part(view, "editRecipeSheet"), "visible", false)
    }

    function test_aRunShowsItsCardActiveThenTheResult() {
        const id = addMeeting("Budget review", ["We ship Friday.", "I book the venue."])
        AppState.library.activeRecordingID = id
        cloudNotes.start(answer, "Budget review")
        cloudNotes.holdAnswers()
        const view = listView(openSheet())
        compare(part(view, "recipeSheetTarget").text, "On \u201CBudget review\u201D")
        const actions = card(view, "Action Items")
        compare(part(actions, "recipeRunButton").Accessible.description, "Run Action Items on this recording")
        click(part(actions, "recipeRunButton"))
        tryCompare(AppState.knowledge, "isRunningRecipe", true)
        verify(actions.active)
        tryCompare(actions, "opacity", 0.85)
        verify(part(actions, "recipeRunSpinner").visible)
        verify(!part(actions, "recipeRunButton").enabled)
        // The other cards' run buttons stay enabled; a second run changes nothing.
        const summary = card(view, "Meeting Summary")
        verify(part(summary, "recipeRunButton").enabled && !summary.active)
        click(part(summary, "recipeRunButton"))
        compare(AppState.knowledge.activeRecipeID, actions.recipeID)
        verify(!part(view, "recipeResultPanel").visible)

        cloudNotes.releaseAnswers()
        tryCompare(AppState.knowledge, "isRunningRecipe", false, 10000)
        tryCompare(part(view, "recipeResultPanel"), "visible", true)
        const panel = resultPanel(view)
        compare(part(panel, "recipeOutputText").text, answer)
        verify(!actions.active)
        tryCompare(actions, "opacity", 1)
        const bodies = cloudNotes.requestBodies()
        compare(bodies.length, 1)
        verify(bodies[0].indexOf("[00:00] Ann: We ship Friday.") >= 0, bodies[0])
        verify(bodies[0].indexOf("[00:03] Bo: I book the venue.") >= 0, bodies[0])

        // Copy: the clipboard, and "Copied" until 1.5 s after the first copy.
        recipeSheets.setClipboardText("before")
        const copy = part(panel, "recipeCopyButton")
        compare(copy.text, "Copy")
        click(copy)
        compare(recipeSheets.clipboardText(), answer)
        compare(copy.text, "Copied")
        compare(part(panel, "recipeCopySymbol").name, "checkmark")
        wait(900)
        click(copy)
        compare(copy.text, "Copied")
        // The first copy's reset comes at 1.5 s, well before the second's at 2.4 s.
        tryCompare(copy, "text", "Copy", 1100)
        compare(part(panel, "recipeCopySymbol").name, "doc.on.doc")

        // Close hides the result until the next run ends.
        click(part(panel, "recipeResultCloseButton"))
        verify(!panel.visible)
        compare(AppState.knowledge.recipeOutputs[id], undefined)
    }

    // The panel below the six cards is out of the sheet's view until the
    // list moves; a run's end moves it, again for a second run whose words
    // are the first's.
    function test_aRunEndsWithItsResultInView_data() {
        return [
            { tag: "result", cloud: true, output: answer },
            // No model to answer: the local one was never downloaded.
            { tag: "error", cloud: false, output: "Recipe failed: " },
        ]
    }
    function test_aRunEndsWithItsResultInView(data) {
        const id = addMeeting("Budget review", ["We ship Friday."])
        AppState.library.activeRecordingID = id
        if (data.cloud)
            cloudNotes.start(answer, "Budget review")
        const window = openSheet()
        let view = listView(window)
        const inView = () => {
            const list = part(view, "recipeCards")
            const panel = part(view, "recipeResultPanel")
            const top = panel.mapToItem(list, 0, 0).y
            return panel.visible && top >= 0 && top + panel.height <= list.height
        }
        for (let run = 0; run < 2; ++run) {
            click(part(card(view, "Meeting Summary"), "recipeRunButton"))
            tryCompare(AppState.knowledge, "isRunningRecipe", false, 10000)
            const output = AppState.knowledge.recipeOutputs[id]
            verify(output.startsWith(data.output), output)
            tryVerify(inView, 2000, "run " + run)
            compare(part(view, "recipeOutputText").text, output)
            part(view, "recipeCards").positionViewAtBeginning()
        }
        // The sheet opened again on the result it still holds shows it.
        AppState.sheets.showRecipeSheet = false
        tryCompare(window.modals.recipeSheet, "visible", false)
        AppState.sheets.showRecipeSheet = true
        view = listView(window)
        tryVerify(inView, 2000, "on opening")
    }

    function test_aRunOutlivesTheSheet() {
        AppState.library.activeRecordingID = addMeeting("Hiring sync", ["We hire two engineers."])
        cloudNotes.start(answer, "Hiring sync")
        cloudNotes.holdAnswers()
        const window = openSheet()
        let view = listView(window)
        click(part(card(view, "Key Decisions"), "recipeRunButton"))
        tryCompare(AppState.knowledge, "isRunningRecipe", true)
        keyClick(Qt.Key_Escape)
        tryCompare(window.modals.recipeSheet, "visible", false)
        compare(AppState.sheets.showRecipeSheet, false)

        AppState.sheets.showRecipeSheet = true
        view = listView(window)
        compare(view.selectedCategory, "All")
        verify(card(view, "Key Decisions").active, "the running card is active again: " + AppState.knowledge.isRunningRecipe + " " + AppState.knowledge.activeRecipeID + " " + card(view, "Key Decisions").recipeID)
        cloudNotes.releaseAnswers()
        tryCompare(part(view, "recipeResultPanel"), "visible", true, 10000)
        compare(part(view, "recipeOutputText").text, answer)

        // A closed result stays closed when the sheet comes back.
        click(part(resultPanel(view), "recipeResultCloseButton"))
        AppState.sheets.showRecipeSheet = false
        tryCompare(window.modals.recipeSheet, "visible", false)
        AppState.sheets.showRecipeSheet = true
        view = listView(window)
        verify(!part(view, "recipeResultPanel").visible)
    }

    // ---- Creating, editing, deleting ------------------------------------------------

    function test_createRecipeInsertsItFirstAndSavesIt() {
        const view = listView(openSheet())
        click(part(view, "recipeCreateButton"))
        const editor = editorOf(view, "newRecipeSheet")
        compare(part(editor, "recipeEditorTitle").text, "NEW RECIPE")
        verify(part(editor, "recipePromptPlaceholder").visible)
        verify(part(editor, "recipeIcon_doc.text").selected && part(editor, "recipeCategory_General").selected)
        verify(!part(editor, "recipeEditorSave").enabled)

        click(part(editor, "recipeNameField"))
        typeText("  Risks ")
        click(part(editor, "recipePromptField"))
        typeText(" ")
        verify(!part(editor, "recipePromptPlaceholder").visible, "a space hides the placeholder")
        verify(!part(editor, "recipeEditorSave").enabled, "a prompt of spaces cannot be saved")
        typeText("List the risks.")
        click(part(editor, "recipeIcon_flag"))
        click(part(editor, "recipeCategory_Design"))
        verify(part(editor, "recipeIcon_flag").selected && !part(editor, "recipeIcon_doc.text").selected)
        verify(part(editor, "recipeEditorSave").enabled)
        click(part(editor, "recipeEditorSave"))

        tryCompare(part(view, "newRecipeSheet"), "visible", false)
        compare(view.isCreatingNew, false)
        compare(cardNames(view)[0], "Risks")
        const made = cards(view)[0]
        compare([made.icon, made.category, made.isBuiltIn], ["flag", "Design", false])
        compare(AppState.knowledge.recipes.recipeWithID(made.recipeID).prompt, "List the risks.")
        compare(recipeSheets.recipeNamesInLibraryFile()[0], "Risks")
        // Only under All: no tab is named after its category.
        click(part(view, "recipeTab_General"))
        verify(cardNames(view).indexOf("Risks") < 0)
    }

    function test_editThenCancelChangesNothing() {
        const view = listView(openSheet())
        const before = cardNames(view)
        chooseFromCardMenu(view, "Sprint Retro", "recipeCardEdit")
        const editor = editorOf(view, "editRecipeSheet")
        compare(part(editor, "recipeEditorTitle").text, "EDIT RECIPE")
        compare(part(editor, "recipeNameField").text, "Sprint Retro")
        verify(part(editor, "recipeCategory_Engineering").selected)
        click(part(editor, "recipeNameField"))
        typeText(" 2")
        click(part(editor, "recipeEditorCancel"))
        tryCompare(part(view, "editRecipeSheet"), "visible", false)
        compare(view.isEditing, false)
        compare(cardNames(view), before)
    }

    function test_editingABuiltInKeepsItBuiltIn() {
        const view = listView(openSheet())
        chooseFromCardMenu(view, "Meeting Summary", "recipeCardEdit")
        const editor = editorOf(view, "editRecipeSheet")
        click(part(editor, "recipeNameField"))
        keyClick(Qt.Key_End)
        typeText(" (short)")
        click(part(editor, "recipeCategory_Sales"))
        click(part(editor, "recipeEditorSave"))
        tryCompare(part(view, "editRecipeSheet"), "visible", false)
        const edited = card(view, "Meeting Summary (short)")
        compare([edited.category, edited.isBuiltIn], ["Sales", true])
        compare(cardNames(view)[0], "Meeting Summary (short)", "it keeps its place")
        verify(!chooseFromCardMenu(view, "Meeting Summary (short)", "recipeCardDelete"), "still no Delete")
        keyClick(Qt.Key_Escape)
    }

    function test_deleteIsOfferedOnlyForTheUsersRecipes() {
        AppState.knowledge.addRecipe(RecipeEditorRules.saved({}, "Scratch", "star", "Custom", "Say hi."))
        const view = listView(openSheet())
        compare(cardNames(view)[0], "Scratch")
        verify(!chooseFromCardMenu(view, "Action Items", "recipeCardDelete"))
        keyClick(Qt.Key_Escape)
        verify(chooseFromCardMenu(view, "Scratch", "recipeCardDelete"))
        const alert = part(view, "deleteRecipeAlert")
        tryCompare(alert, "opened", true)
        mouseClick(part(alert.contentItem, "alertAcceptButton"))
        tryVerify(() => cardNames(view).indexOf("Scratch") < 0)
        verify(recipeSheets.recipeNamesInLibraryFile().indexOf("Scratch") < 0)
        compare(cardNames(view).length, 6)
    }

    // Delete names the recipe; only its own button deletes, and Return
    // keeps the recipe.
    function test_deleteAsksFirstNamingTheRecipe_data() {
        return [
            { tag: "cancel", answer: "cancel", kept: true },
            { tag: "return", answer: "return", kept: true },
            { tag: "escape", answer: "escape", kept: true },
            { tag: "delete", answer: "accept", kept: false },
        ]
    }

    function test_deleteAsksFirstNamingTheRecipe(data) {
        AppState.knowledge.addRecipe(RecipeEditorRules.saved({}, "Risk list", "star", "Custom", "List the risks."))
        const view = listView(openSheet())
        verify(chooseFromCardMenu(view, "Risk list", "recipeCardDelete"))
        const alert = part(view, "deleteRecipeAlert")
        tryCompare(alert, "opened", true)
        verify(cardNames(view).indexOf("Risk list") >= 0, "nothing goes before the answer")
        compare(part(alert.contentItem, "alertTitle").text, "Delete Recipe \u201CRisk list\u201D?")
        compare(part(alert.contentItem, "alertMessage").text, "The recipe goes from your recipes. This action cannot be undone.")
        compare(part(alert.contentItem, "alertAcceptButton").text, "Delete Recipe")
        if (data.answer === "cancel") {
            mouseClick(part(alert.contentItem, "alertCancelButton"))
        } else if (data.answer === "return") {
            tryVerify(() => part(alert.contentItem, "alertCancelButton").activeFocus)
            keyClick(Qt.Key_Return)
        } else if (data.answer === "escape") {
            keyClick(Qt.Key_Escape)
        } else {
            mouseClick(part(alert.contentItem, "alertAcceptButton"))
        }
        tryCompare(alert, "visible", false)
        tryVerify(() => (cardNames(view).indexOf("Risk list") >= 0) === data.kept)
        compare(recipeSheets.recipeNamesInLibraryFile().indexOf("Risk list") >= 0, data.kept)
        compare(AppState.sheets.showRecipeSheet, true, "the sheet stays")
    }

    // ---- The recording the runs use --------------------------------------------------

    function test_theSheetRunsOnTheOpenPagesMeeting() {
        const first = addMeeting("Standup", ["Nothing new."])
        const second = addMeeting("Budget review", ["The budget is agreed.", "Good."])
        cloudNotes.start(answer, "Budget review")
        const window = createTemporaryObject(windowComponent, testCase)
        window.windowState.detailRecordingID = second
        AppState.library.activeRecordingID = first
        MenuCommands.trigger("recipes")
        const view = listView(window)
        compare(AppState.library.activeRecordingID, second)
        compare(part(view, "recipeSheetTarget").text, "On \u201CBudget review\u201D")
        click(part(card(view, "Action Items"), "recipeRunButton"))
        tryCompare(part(view, "recipeResultPanel"), "visible", true, 10000)
        const body = cloudNotes.requestBodies()[0]
        verify(body.indexOf("[00:00] Ann: The budget is agreed.") >= 0, body)
        verify(body.indexOf("Nothing new.") < 0, body)

        // On the home page the sheet keeps the active recording.
        AppState.sheets.showRecipeSheet = false
        window.windowState.detailRecordingID = ""
        AppState.library.activeRecordingID = first
        AppState.sheets.showRecipeSheet = true
        compare(part(listView(window), "recipeSheetTarget").text, "On \u201CStandup\u201D")
    }

    // ---- Pictures -------------------------------------------------------------------

    function test_gallery_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light },
            { tag: "dark", scheme: VondrelTheme.Dark },
        ]
    }

    function test_gallery(data) {
        const id = addMeeting("Budget review", ["We ship Friday."])
        AppState.library.activeRecordingID = id
        cloudNotes.start(answer, "Budget review")
        // A result, then a second run held: an active card above the result.
        const window = openSheet(data.scheme)
        let view = listView(window)
        click(part(card(view, "Action Items"), "recipeRunButton"))
        tryCompare(part(view, "recipeResultPanel"), "visible", true, 10000)
        cloudNotes.holdAnswers()
        // Away from the first run button, whose tooltip would cover the next.
        mouseMove(view, 2, 2)
        click(part(card(view, "Meeting Summary"), "recipeRunButton"))
        tryCompare(card(view, "Meeting Summary"), "opacity", 0.85)
        part(view, "recipeCards").positionViewAtBeginning()
        frames.rendered(view)
        verify(gallery.save(view, "recipe-list-" + data.tag))
        cloudNotes.releaseAnswers()
        tryCompare(AppState.knowledge, "isRunningRecipe", false, 10000)

        click(part(view, "recipeCreateButton"))
        let editor = editorOf(view, "newRecipeSheet")
        verify(gallery.save(editor, "recipe-editor-new-" + data.tag))
        click(part(editor, "recipeEditorCancel"))
        tryCompare(part(view, "newRecipeSheet"), "visible", false)

        chooseFromCardMenu(view, "Customer Discovery", "recipeCardEdit")
        editor = editorOf(view, "editRecipeSheet")
        verify(gallery.save(editor, "recipe-editor-edit-" + data.tag))
        click(part(editor, "recipeEditorCancel"))
    }
}
