import QtQuick
import VondrelCore

// The brief's waiting row: a pulsing accent dot and "Preparing brief...",
// 20 in from the sides.
Row {
    id: row

    property real verticalPadding: 16

    leftPadding: 20
    rightPadding: 20
    topPadding: verticalPadding
    bottomPadding: verticalPadding
    spacing: 10

    Rectangle {
        objectName: "loadingDot"
        width: 8; height: 8; radius: 4
        color: VondrelColors.lightAccent
        anchors.verticalCenter: parent.verticalCenter
        SequentialAnimation on opacity {
            running: row.visible
            loops: Animation.Infinite
            NumberAnimation { to: 0.3; duration: 600 }
            NumberAnimation { to: 1; duration: 600 }
        }
    }
    Text {
        objectName: "loadingText"
        text: "Preparing brief..."
        font: VondrelFonts.serifItalic(13, 1)
        color: VondrelColors.lightTextTertiary
    }
}
