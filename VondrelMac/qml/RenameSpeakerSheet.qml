import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore

// Names one speaker of one recording. It changes nothing itself: Save, Return
// and "Clear name" hand the name back through `saved` exactly as typed (the
// empty text for Clear name), Cancel through `cancelled`. 360 points wide at
// any zoom; the zoom scales its three texts.
FocusScope {
    id: sheet
    objectName: "renameSpeakerContent"

    required property VondrelTheme theme
    property real zoom: 1
    // The name the speaker has now.
    property string currentLabel
    // What the field shows; its first value comes from whoever makes the sheet.
    property string draftName

    signal saved(string name)
    signal cancelled()

    function save() {
        saved(draftName)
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
