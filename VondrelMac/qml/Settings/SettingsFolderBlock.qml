import QtQuick
import VondrelCore

// The recordings-folder block of a card: "Recordings folder" with an
// optional note (the Recording tab's count) and the two buttons, over the
// folder's path as selectable text. No hairline below.
Item {
    id: block

    required property VondrelTheme theme
    required property string path
    property string note: ""

    signal openRequested()
    signal changeRequested()

    objectName: "folderBlock"
    width: parent ? parent.width : implicitWidth
    implicitHeight: column.implicitHeight + 24

    Column {
        id: column
        x: 16
        y: 12
        width: block.width - 32
        spacing: 8

        // The note and the buttons go under the heading when the line is too
        // narrow for all three, so none is drawn over another.
        Item {
            id: headingLine
            readonly property bool fitsOneLine: heading.implicitWidth + 12 + buttons.implicitWidth <= width
            width: column.width
            height: fitsOneLine ? Math.max(heading.implicitHeight, buttons.implicitHeight)
                                : heading.implicitHeight + 6 + buttons.implicitHeight
            Text {
                id: heading
                objectName: "folderHeading"
                y: headingLine.fitsOneLine ? (headingLine.height - height) / 2 : 0
                text: qsTr("Recordings folder")
                textFormat: Text.PlainText
                font: VondrelFonts.sans(13, Font.Medium, 1)
                color: block.theme.text
            }
            Row {
                id: buttons
                anchors.right: parent.right
                y: headingLine.fitsOneLine ? (headingLine.height - height) / 2 : heading.implicitHeight + 6
                spacing: 8
                Text {
                    objectName: "folderNote"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: block.note !== ""
                    text: block.note
                    textFormat: Text.PlainText
                    font: VondrelFonts.mono(10, 1)
                    color: block.theme.textTertiary
                }
                SettingsLinkButton {
                    objectName: "openFolderButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Open in File Manager")
                    symbol: "folder"
                    color: block.theme.textTertiary
                    onClicked: block.openRequested()
                }
                SettingsLinkButton {
                    objectName: "changeFolderButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Change\u2026")
                    symbol: "folder.badge.gearshape"
                    color: VondrelColors.tomato
                    onClicked: block.changeRequested()
                }
            }
        }
        TextEdit {
            objectName: "folderPath"
            width: column.width
            text: block.path
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font: VondrelFonts.mono(11, 1)
            color: block.theme.textTertiary
        }
    }
}
