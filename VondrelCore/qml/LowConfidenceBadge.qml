import QtQuick
import VondrelCore

// "low confidence", in tomato on a faint tomato ground.
Rectangle {
    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 2
    radius: 3
    color: VondrelColors.withOpacity(VondrelColors.tomato, 0.15)

    Text {
        id: label
        anchors.centerIn: parent
        text: "low confidence"
        font: VondrelFonts.sans(9, Font.Medium, 1)
        color: VondrelColors.tomato
    }
}
