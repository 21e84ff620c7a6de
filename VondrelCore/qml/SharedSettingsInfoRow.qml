import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore

// A label, its value on the right (one line, shortened in the middle)
// and, when the row has an action title, a small button after it.
Item {
    id: infoRow
    required property VondrelTheme theme
    required property string label
    property string value
    property string actionTitle

    signal actionTriggered()

    objectName: "infoRow:" + label
    width: parent ? parent.width : implicitWidth
    implicitWidth: infoLine.implicitWidth + 28
    implicitHeight: infoLine.implicitHeight + 24

    RowLayout {
        id: infoLine
        x: 14
        y: 12
        width: parent.width - 28
        height: parent.height - 24

        Text {
            objectName: "label"
            Layout.minimumWidth: implicitWidth
            text: infoRow.label
            textFormat: Text.PlainText
            font: VondrelFonts.sans(13, Font.Normal, 1)
            color: infoRow.theme.text
        }
        Text {
            objectName: "value"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: infoRow.value
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideMiddle
            font: VondrelFonts.sans(13, Font.Normal, 1)
            color: infoRow.theme.textSecondary
        }
        AbstractButton {
            id: rowAction
            objectName: "action"
            visible: infoRow.actionTitle !== ""
            Layout.leftMargin: 8
            Layout.minimumWidth: implicitWidth
            text: infoRow.actionTitle
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            onClicked: infoRow.actionTriggered()
            contentItem: Text {
                text: rowAction.text
                textFormat: Text.PlainText
                font: VondrelFonts.sans(12, Font.DemiBold, 1)
                color: infoRow.theme.accent
            }
        }
    }
    SharedSettingsRowDivider { theme: infoRow.theme }
}
