import QtQuick
import VondrelCore

// A card's small capsule label: the category, or "Built-in".
Rectangle {
    id: badge

    property alias text: label.text
    property color textColor: VondrelColors.lightTextTertiary

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: VondrelColors.lightSurface
    border.width: 1
    border.color: VondrelColors.hairline

    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font: VondrelFonts.mono(9, 1)
        color: badge.textColor
    }
}
