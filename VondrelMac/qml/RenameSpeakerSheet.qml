pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore

// Names one speaker of one recording. It changes nothing itself: Save, Return
// and "Clear name" hand the name back through `saved` exactly as typed (the
// empty text for Clear name), Cancel through `cancelled`. Under the field it
// offers the learned names its host gives for what is typed; choosing one
// puts it in the field. 360 points wide at any zoom; the zoom scales its
// texts.
FocusScope {
    id: sheet
    objectName: "renameSpeakerContent"

    required property VondrelTheme theme
    property real zoom: 1
    // The name the speaker has now.
    property string currentLabel
    // What the field shows; its first value comes from whoever makes the sheet.
    property string draftName
    // The learned names offered for draftName, best first.
    property var suggestions: []

    signal saved(string name)
    signal cancelled()

    function save() {
        saved(draftName)
    }

    // A learned name chosen: it fills the field, which keeps the keys.
    function useSuggestion(name: string) {
        draftName = name
        field.forceActiveFocus()
    }

    function italic(font: font): font {
        font.italic = true
        return font
    }

    // The field takes the focus as the sheet opens.
    focus: true
    width: 360
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 40

    // Return saves, from the field too: the field passes the key on.
    Keys.onReturnPressed: save()
    Keys.onEnterPressed: save()

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 14

        Text {
            objectName: "renameTitle"
            Layout.fillWidth: true
            text: qsTr("Rename %1").arg(sheet.currentLabel)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: VondrelFonts.serifItalic(17, sheet.zoom)
            color: sheet.theme.text
        }
        Text {
            objectName: "renameHint"
            Layout.fillWidth: true
            text: qsTr("Applies to every line attributed to this speaker in this recording.")
            wrapMode: Text.Wrap
            font: sheet.italic(VondrelFonts.sans(12, Font.Normal, sheet.zoom))
            color: sheet.theme.textSecondary
        }
        TextField {
            id: field
            objectName: "renameField"
            Layout.fillWidth: true
            focus: true
            text: sheet.draftName
            placeholderText: qsTr("e.g. Jordan Reyes")
            placeholderTextColor: sheet.theme.textTertiary
            font: VondrelFonts.serif(14, sheet.zoom)
            color: sheet.theme.text
            selectByMouse: true
            leftPadding: 8
            rightPadding: 8
            topPadding: 6
            bottomPadding: 6
            onTextEdited: sheet.draftName = text
            background: Rectangle {
                radius: 6
                color: sheet.theme.surface
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? VondrelColors.sky : sheet.theme.hairline
            }
        }
        Flow {
            objectName: "renameSuggestions"
            Layout.fillWidth: true
            visible: sheet.suggestions.length > 0
            spacing: 6

            Repeater {
                model: sheet.suggestions
                AbstractButton {
                    id: suggestion
                    required property string modelData
                    objectName: "renameSuggestion"
                    text: modelData
                    Accessible.name: text
                    focusPolicy: Qt.StrongFocus
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 4
                    bottomPadding: 4
                    onClicked: sheet.useSuggestion(suggestion.text)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    contentItem: Text {
                        text: suggestion.text
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(12, Font.Normal, sheet.zoom)
                        color: sheet.theme.text
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: suggestion.hovered || suggestion.activeFocus ? sheet.theme.surfaceAlt : sheet.theme.surface
                        border.width: suggestion.activeFocus ? 2 : 1
                        border.color: suggestion.activeFocus ? VondrelColors.sky : sheet.theme.hairline
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            AbstractButton {
                id: clearButton
                objectName: "renameClearButton"
                visible: sheet.draftName !== ""
                text: qsTr("Clear name")
                Accessible.name: text
                padding: 4
                onClicked: sheet.saved("")
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: clearButton.text
                    font: VondrelFonts.sans(12.5, Font.Normal, 1)
                    color: clearButton.hovered ? sheet.theme.text : sheet.theme.textSecondary
                }
            }
            Item { Layout.fillWidth: true }
            QuietButton {
                objectName: "renameCancelButton"
                text: qsTr("Cancel")
                isDark: sheet.theme.isDark
                onClicked: sheet.cancelled()
            }
            PressButton {
                objectName: "renameSaveButton"
                text: qsTr("Save")
                size: PressButton.Sm
                color: VondrelColors.mustard
                inkText: true
                isDark: sheet.theme.isDark
                onClicked: sheet.save()
            }
        }
    }
}
