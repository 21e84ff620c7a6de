import QtQuick
import VondrelCore
import VondrelMac

// One speaker's name in the page's chip row: a dot and the name on a
// capsule of the chip's colour, never truncated.
Item {
    id: chip

    required property VondrelTheme theme
    required property string name
    required property color color
    property real zoom: 1

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: VondrelColors.withOpacity(chip.color, 0.08)
        border.width: 1
        border.color: VondrelColors.withOpacity(chip.color, 0.18)
    }
    Row {
        id: row
        x: 10
        y: 4
        spacing: 5

        Rectangle {
            objectName: "speakerChipDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: chip.color
        }
        Text {
            objectName: "speakerChipName"
            text: chip.name
            textFormat: Text.PlainText
            font: VondrelFonts.sans(11, Font.Normal, chip.zoom)
            color: chip.theme.textSecondary
        }
    }
}
