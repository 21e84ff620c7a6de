import QtQuick
import VondrelCore

// The outlined pill the summary's buttons wear: a symbol and a short title on
// a rounded, filled and outlined background. Only the label; the button
// around it acts. A disabled label is drawn faded.
Item {
    id: label

    required property VondrelTheme theme
    required property string text
    required property string iconName
    // The title's scale; the symbol keeps its size.
    property real zoomLevel: 1

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 12
    opacity: enabled ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: label.theme.surfaceAlt
        border.width: 1
        border.color: VondrelColors.withOpacity(label.theme.text, 0.1)
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5

        SymbolIcon {
            objectName: "pillIcon"
            name: label.iconName
            color: label.theme.textSecondary
            width: 12
            height: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "pillTitle"
            text: label.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(12, Font.Medium, label.zoomLevel)
            color: label.theme.textSecondary
            // One line, never shortened: the pill grows with its title.
            wrapMode: Text.NoWrap
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
