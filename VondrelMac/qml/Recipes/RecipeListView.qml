import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The recipe sheet: the stored recipes by category tab, each run on the
// recording the header names, that recording's last result with Copy and
// Close, and Create, Edit and Delete through the editor. What outlives the
// sheet (the recipes, a run, each meeting's result) is the knowledge
// area's; the sheet shows a run and a result only on their own meeting and
// keeps only its tab, the editor it shows and the copy label. Light palette
// in both schemes, at scale 1. `dismiss` asks the host to close it.
FocusScope {
    id: view
    objectName: "recipeListView"

    // The host window's theme, for the editor's modal and the card menus'
    // light face.
    required property VondrelTheme theme

    property string selectedCategory: RecipeListRules.allCategories
    // The stored form of the recipe in the edit sheet; empty for none.
    property var editingRecipe: ({})
    readonly property bool isEditing: editingRecipe.id !== undefined
    property bool isCreatingNew: false
    property bool copiedOutput: false
    readonly property string recordingID: AppState.library.activeRecordingID
    // The run under way works on this sheet's recording.
    readonly property bool runsHere: recordingID !== "" && AppState.knowledge.runningRecipeRecordingID === recordingID
    // This recording's last result; empty for none.
    readonly property string output: AppState.knowledge.recipeOutputs[recordingID] ?? ""

    signal dismiss()

    function chooseCategory(category: string) {
        selectedCategory = category
    }

    // The stored recipe at the moment of the tap runs on the recording
    // named at that moment. During a run the knowledge area ignores it, or,
    // for another meeting, answers with a notice in this one's result.
    function runRecipe(recipeID: string) {
        if (recordingID === "")
            return
        AppState.knowledge.runRecipe(recipeID, recordingID)
        if (!runsHere)
            showResult()
    }

    function editRecipe(recipeID: string) {
        editingRecipe = AppState.knowledge.recipes.recipeWithID(recipeID)
    }

    function nameOf(recipe: var): string {
        return recipe.name ?? ""
    }

    // Only asks; the confirmation below deletes.
    function deleteRecipe(recipeID: string) {
        deleteRecipeAlert.recipeName = nameOf(AppState.knowledge.recipes.recipeWithID(recipeID))
        deleteRecipeAlert.recipeID = recipeID // opens it
    }

    // Each copy resets the label 1.5 s after itself; a later copy does not
    // postpone an earlier reset.
    function copyOutput() {
        if (output === "")
            return
        RecipeListRules.copyToClipboard(output)
        copiedOutput = true
        copyReset.createObject(view)
    }

    function closeOutput() {
        AppState.knowledge.clearRecipeOutput(recordingID)
    }

    // The result panel follows the cards: the end of a run on this meeting
    // scrolls it into view, whatever it said and however far down the list
    // was, and so does opening the sheet on a result that came while it was
    // closed. The list keeps it in view as its text is laid out, until it is
    // moved otherwise.
    property bool followsResult: false
    property bool movingToResult: false
    function showResult() {
        followsResult = output !== ""
        moveToResult()
    }
    function moveToResult() {
        if (!followsResult)
            return
        movingToResult = true
        cards.positionViewAtEnd()
        movingToResult = false
    }

    onRunsHereChanged: {
        if (runsHere)
            followsResult = false
        else
            showResult()
    }
    Component.onCompleted: showResult()

    function saveNewRecipe(recipe) {
        AppState.knowledge.addRecipe(recipe)
        isCreatingNew = false
    }

    function saveEditedRecipe(recipe) {
        AppState.knowledge.updateRecipe(recipe)
        editingRecipe = {}
    }

    implicitWidth: 560
    implicitHeight: 600
    focus: true

    // Qt 6.4 cannot bind this file's components to its ids (its Loaders'
    // inline components fail then), so they reach them unqualified.
    // qmllint disable unqualified
    Component {
        id: copyReset
        Timer {
            id: resetTimer
            interval: 1500
            running: true
            onTriggered: {
                view.copiedOutput = false
                resetTimer.destroy()
            }
        }
    }
    // qmllint enable unqualified

    // The card menus' face: the light palette whatever the window's scheme.
    VondrelTheme {
        id: lightTheme
        scheme: VondrelTheme.Light
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: VondrelColors.lightBackground
    }

    Column {
        id: header
        width: parent.width

        Item {
            width: parent.width
            height: titleColumn.implicitHeight + 20 + 14

            Column {
                id: titleColumn
                x: 24
                y: 20
                width: parent.width - 48 - closeButton.width - 12
                spacing: 4

                Text {
                    objectName: "recipeSheetTitle"
                    text: "RECIPES"
                    textFormat: Text.PlainText
                    font: VondrelFonts.tracked(VondrelFonts.mono(13, 1), 2)
                    color: VondrelColors.lightAccent
                }
                Text {
                    text: "Run AI prompts against your meetings"
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(12, Font.Normal, 1)
                    color: VondrelColors.lightTextTertiary
                }
                Text {
                    objectName: "recipeSheetTarget"
                    width: parent.width
                    text: RecipeListRules.targetLine(AppState.library.recordingTitle(view.recordingID))
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: VondrelFonts.sans(12, Font.Medium, 1)
                    color: VondrelColors.lightTextSecondary
                }
            }

            RecipeIconButton {
                id: closeButton
                objectName: "recipeSheetCloseButton"
                anchors.right: parent.right
                anchors.rightMargin: 24
                y: 20
                text: "Close"
                symbol: "xmark"
                symbolSize: 11
                onClicked: view.dismiss()
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: VondrelColors.hairline
        }

        Row {
            objectName: "recipeCategoryTabs"
            x: 24
            topPadding: 16
            bottomPadding: 12
            spacing: 6

            // qmllint disable unqualified
            Repeater {
                model: RecipeListRules.categories

                RecipeChip {
                    required property string modelData
                    objectName: "recipeTab_" + modelData
                    text: modelData
                    selected: view.selectedCategory === modelData
                    onClicked: view.chooseCategory(modelData)
                }
            }
            // qmllint enable unqualified
        }
    }

    RecipeFilterModel {
        id: filtered
        recipes: AppState.knowledge.recipes
        category: view.selectedCategory
    }

    // qmllint disable unqualified
    ListView {
        id: cards
        objectName: "recipeCards"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        clip: true
        spacing: 10
        model: filtered
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        onContentHeightChanged: view.moveToResult()
        onHeightChanged: view.moveToResult()
        onContentYChanged: if (!view.movingToResult) view.followsResult = false

        header: Item {
            width: cards.width
            height: emptyState.visible ? emptyState.implicitHeight + 96 : 0

            Column {
                id: emptyState
                objectName: "recipeEmptyState"
                visible: filtered.count === 0
                anchors.centerIn: parent
                spacing: 12

                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28
                    height: 28
                    name: "doc.text"
                    color: VondrelColors.lightTextTertiary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No recipes in this category"
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(13, Font.Normal, 1)
                    color: VondrelColors.lightTextTertiary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Create a custom recipe or switch categories"
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(11, Font.Normal, 1)
                    color: VondrelColors.withOpacity(VondrelColors.lightTextTertiary, 0.7)
                }
            }
        }

        delegate: Item {
            id: slot

            // The row's roles; "id" cannot be a property name of its own.
            required property var model
            readonly property string recipeID: model.id

            width: cards.width
            height: card.implicitHeight

            RecipeCard {
                id: card
                objectName: "recipeCard"
                x: 24
                width: parent.width - 48
                recipeID: slot.recipeID
                name: slot.model.name
                icon: slot.model.icon
                category: slot.model.category
                isBuiltIn: slot.model.isBuiltIn
                recordingID: view.recordingID
                active: RecipeListRules.isActive(view.runsHere, AppState.knowledge.activeRecipeID, slot.recipeID)
                menuTheme: lightTheme
                onRun: view.runRecipe(slot.recipeID)
                onEdit: view.editRecipe(slot.recipeID)
                onRemove: view.deleteRecipe(slot.recipeID)
            }
        }

        footer: Item {
            width: cards.width
            height: resultPanel.visible ? resultPanel.implicitHeight + 16 + 24 : 24

            RecipeResultPanel {
                id: resultPanel
                objectName: "recipeResultPanel"
                x: 24
                y: 16
                width: parent.width - 48
                visible: view.output !== ""
                output: view.output
                copied: view.copiedOutput
                onCopy: view.copyOutput()
                onClose: view.closeOutput()
            }
        }
    }

    // qmllint enable unqualified

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: createButton.implicitHeight + 28

        Rectangle {
            width: parent.width
            height: 1
            color: VondrelColors.hairline
        }

        RecipeCreateButton {
            id: createButton
            objectName: "recipeCreateButton"
            anchors.centerIn: parent
            onClicked: view.isCreatingNew = true
        }
    }

    // Names the recipe; Return keeps it.
    AlertDialog {
        id: deleteRecipeAlert
        objectName: "deleteRecipeAlert"
        property string recipeID
        property string recipeName
        theme: view.theme
        title: qsTr("Delete Recipe \u201C%1\u201D?").arg(recipeName)
        message: qsTr("The recipe goes from your recipes. This action cannot be undone.")
        cancelText: qsTr("Cancel")
        acceptText: qsTr("Delete Recipe")
        isDestructive: true
        shown: recipeID !== ""
        onAcceptChosen: {
            const id = recipeID
            recipeID = ""
            AppState.knowledge.deleteRecipe(id)
        }
        onCancelChosen: recipeID = ""
        onDismissed: recipeID = ""
    }

    ModalSheet {
        id: newRecipeSheet
        objectName: "newRecipeSheet"
        theme: view.theme
        sheetWidth: 480
        sheetHeight: 640
        shown: view.isCreatingNew
        onDismissed: view.isCreatingNew = false
        Loader {
            anchors.fill: parent
            focus: true
            active: newRecipeSheet.visible
            sourceComponent: RecipeEditorView {
                onSave: recipe => view.saveNewRecipe(recipe) // qmllint disable unqualified
                onCancel: view.isCreatingNew = false // qmllint disable unqualified
            }
        }
    }

    ModalSheet {
        id: editRecipeSheet
        objectName: "editRecipeSheet"
        theme: view.theme
        sheetWidth: 480
        sheetHeight: 640
        shown: view.isEditing
        onDismissed: view.editingRecipe = {}
        Loader {
            anchors.fill: parent
            focus: true
            active: editRecipeSheet.visible
            sourceComponent: RecipeEditorView {
                recipe: view.editingRecipe // qmllint disable unqualified
                onSave: recipe => view.saveEditedRecipe(recipe) // qmllint disable unqualified
                onCancel: view.editingRecipe = {} // qmllint disable unqualified
            }
        }
    }
}
