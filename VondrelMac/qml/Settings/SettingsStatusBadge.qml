import QtQuick
import VondrelCore

// A status at a row's end: its symbol and its text, both in its colour.
Row {
    id: badge

    required property string icon
    required property string text
    required property color color
    property real iconSize: 10
    property bool mono: true

    spacing: 5

    SymbolIcon {
        objectName: "statusIcon"
        anchors.verticalCenter: parent.verticalCenter
        width: badge.iconSize
        height: badge.iconSize
        name: badge.icon
        color: badge.color
    }
    Text {
        objectName: "statusText"
        anchors.verticalCenter: parent.verticalCenter
        text: badge.text
        textFormat: Text.PlainText
        font: badge.mono ? VondrelFonts.mono(10, 1) : VondrelFonts.sans(12, Font.Normal, 1)
        color: badge.color
    }
}
