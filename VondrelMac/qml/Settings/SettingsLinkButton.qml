import QtQuick
import QtQuick.Controls
import VondrelCore

// A plain text button with a small symbol before its label, in one colour.
AbstractButton {
    id: link

    required property string symbol
    required property color color

    implicitWidth: line.implicitWidth
    implicitHeight: line.implicitHeight
    opacity: hovered ? 0.75 : 1
    Accessible.name: text

    contentItem: Item {}
    background: Item {}
    Row {
        id: line
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            name: link.symbol
            color: link.color
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: link.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(11, Font.Normal, 1)
            color: link.color
        }
    }
}
