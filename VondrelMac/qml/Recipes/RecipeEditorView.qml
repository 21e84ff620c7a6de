pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// Writes a new recipe or changes one: name, icon, category and prompt. It
// never touches the state and never closes itself: Save hands the finished
// recipe (its stored form) to `save` whenever the name and prompt hold
// text, Cancel reports `cancel`. Light palette in both schemes, at scale 1.
FocusScope {
    id: editor
    objectName: "recipeEditorView"

    // The stored form of the recipe to edit; empty for a new one.
    property var recipe: ({})
    readonly property bool isEditing: recipe.id !== undefined

    property string name: ""
    property string icon: RecipeEditorRules.defaultIcon
    property string category: RecipeEditorRules.defaultCategory
    property string prompt: ""
    readonly property bool canSave: RecipeEditorRules.canSave(name, prompt)

    signal save(var recipe)
    signal cancel()

    // The edited recipe's values as stored, untrimmed.
    function loadRecipe() {
        if (!isEditing)
            return
        name = recipe.name
        icon = recipe.icon
        category = recipe.category
        prompt = recipe.prompt
    }

    // Every press of Save hands back a recipe; a new one gets a fresh id
    // and time each time.
    function saveRecipe() {
        const built = RecipeEditorRules.saved(isEditing ? recipe : {}, name, icon, category, prompt)
        if (Object.keys(built).length > 0)
            save(built)
    }

    implicitWidth: 480
    implicitHeight: 640
    focus: true
    Component.onCompleted: loadRecipe()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: VondrelColors.lightBackground
    }

    Item {
        id: header
        width: parent.width
        height: title.implicitHeight + 36

        Text {
            id: title
            objectName: "recipeEditorTitle"
            x: 24
            y: 20
            text: RecipeEditorRules.title(editor.isEditing)
            textFormat: Text.PlainText
            font: VondrelFonts.tracked(VondrelFonts.mono(12, 1), 1.5)
            color: VondrelColors.lightAccent
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: VondrelColors.hairline
        }
    }

    ScrollView {
        id: scroll
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentWidth: availableWidth
        clip: true

        Column {
            x: 24
            width: scroll.availableWidth - 48
            topPadding: 20
            bottomPadding: 20
            spacing: 20

            Column {
                width: parent.width
                spacing: 6
                RecipeSectionLabel { text: "Name" }
                TextField {
                    id: nameField
                    objectName: "recipeNameField"
                    width: parent.width
                    focus: true
                    text: editor.name
                    placeholderText: "e.g. Customer Discovery Summary"
                    placeholderTextColor: VondrelColors.lightTextTertiary
                    font: VondrelFonts.sans(13, Font.Normal, 1)
                    color: VondrelColors.lightText
                    selectByMouse: true
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 8
                    bottomPadding: 8
                    Accessible.name: "Name"
                    onTextEdited: editor.name = nameField.text
                    background: Rectangle {
                        radius: 7
                        color: VondrelColors.lightSurface
                        border.width: 1
                        border.color: VondrelColors.hairline
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 6
                RecipeSectionLabel { text: "Icon" }
                Grid {
                    objectName: "recipeIconGrid"
                    columns: 6
                    columnSpacing: 6
                    rowSpacing: 6

                    Repeater {
                        model: RecipeEditorRules.iconOptions

                        Item {
                            id: cell
                            required property string modelData
                            width: 40
                            height: 36

                            T.AbstractButton {
                                id: iconButton
                                objectName: "recipeIcon_" + cell.modelData
                                readonly property bool selected: editor.icon === cell.modelData
                                anchors.centerIn: parent
                                width: 36
                                height: 36
                                text: cell.modelData
                                focusPolicy: Qt.StrongFocus
                                Accessible.role: Accessible.Button
                                Accessible.name: text
                                Accessible.checked: selected
                                onClicked: editor.icon = cell.modelData
                                contentItem: Item {
                                    SymbolIcon {
                                        anchors.centerIn: parent
                                        width: 14
                                        height: 14
                                        name: cell.modelData
                                        color: iconButton.selected ? VondrelColors.lightBackground
                                                                   : VondrelColors.lightTextSecondary
                                    }
                                }
                                background: Rectangle {
                                    radius: 7
                                    color: iconButton.selected ? VondrelColors.lightAccent : VondrelColors.lightSurface
                                    border.width: 1
                                    border.color: iconButton.selected ? "transparent" : VondrelColors.hairline
                                }
                                VondrelFocusRing {
                                    cornerRadius: 7
                                }
                            }
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 6
                RecipeSectionLabel { text: "Category" }
                Row {
                    spacing: 6
                    Repeater {
                        model: RecipeEditorRules.categoryOptions

                        RecipeChip {
                            required property string modelData
                            objectName: "recipeCategory_" + modelData
                            leftPadding: 10
                            rightPadding: 10
                            animationDuration: 0
                            text: modelData
                            selected: editor.category === modelData
                            onClicked: editor.category = modelData
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 6
                RecipeSectionLabel { text: "Prompt" }
                Text {
                    text: "Use {{TRANSCRIPT}} and {{NOTES}} as placeholders"
                    textFormat: Text.PlainText
                    font: VondrelFonts.mono(9, 1)
                    color: VondrelColors.lightTextTertiary
                }
                Rectangle {
                    width: parent.width
                    height: Math.max(140, Math.min(200, promptArea.implicitHeight))
                    radius: 8
                    color: VondrelColors.lightSurface
                    border.width: 1
                    border.color: VondrelColors.hairline

                    ScrollView {
                        id: promptScroll
                        anchors.fill: parent
                        contentWidth: availableWidth

                        TextArea {
                            id: promptArea
                            objectName: "recipePromptField"
                            width: promptScroll.availableWidth
                            textFormat: TextEdit.PlainText
                            text: editor.prompt
                            wrapMode: TextEdit.Wrap
                            selectByMouse: true
                            padding: 10
                            font: VondrelFonts.mono(12, 1)
                            color: VondrelColors.lightText
                            Accessible.name: "Prompt"
                            onTextChanged: if (promptArea.text !== editor.prompt) editor.prompt = promptArea.text
                            background: null
                        }
                    }

                    // Lies over the editor while the prompt is exactly empty;
                    // clicks pass through to the editor.
                    Text {
                        objectName: "recipePromptPlaceholder"
                        x: 10
                        y: 10
                        width: parent.width - 20
                        visible: editor.prompt === ""
                        text: "Analyze the following meeting transcript and notes.\n\n{{TRANSCRIPT}}\n\nNotes:\n{{NOTES}}\n\nProvide a structured summary with..."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: promptArea.font
                        color: VondrelColors.withOpacity(VondrelColors.lightTextTertiary, 0.5)
                    }
                }
            }
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: saveButton.implicitHeight + 28

        Rectangle {
            width: parent.width
            height: 1
            color: VondrelColors.hairline
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            RecipeFooterButton {
                objectName: "recipeEditorCancel"
                text: "Cancel"
                leftPadding: 20
                rightPadding: 20
                textColor: VondrelColors.lightTextSecondary
                fill: VondrelColors.lightSurface
                outline: VondrelColors.hairline
                onClicked: editor.cancel()
            }
            RecipeFooterButton {
                id: saveButton
                objectName: "recipeEditorSave"
                text: "Save"
                enabled: editor.canSave
                leftPadding: 24
                rightPadding: 24
                textColor: VondrelColors.lightBackground
                fill: editor.canSave ? VondrelColors.lightAccent : VondrelColors.withOpacity(VondrelColors.lightAccent, 0.4)
                outline: "transparent"
                onClicked: editor.saveRecipe()
            }
        }
    }
}
