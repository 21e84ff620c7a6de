import QtQuick
import VondrelCore

// The first-run window's welcome page: the logo on its tile and two lines.
// It has no control; the footer moves on.
Column {
    id: page

    spacing: 20

    Item {
        width: 1
        height: 30
    }

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 110
        height: 110

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: VondrelColors.withOpacity(VondrelColors.tomato, 0.06)
        }
        // The logo's solid offset shadow.
        Rectangle {
            x: (parent.width - width) / 2 + 4
            y: (parent.height - height) / 2 + 4
            width: 72
            height: 72
            radius: 16
            color: VondrelColors.withOpacity(VondrelColors.tomato, 0.4)
        }
        VondrelLogoView {
            anchors.centerIn: parent
            width: 72
            height: 72
            size: 72
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Record · Transcribe · Summarize")
            font: VondrelFonts.tracked(VondrelFonts.sans(13, Font.Medium, 1), 1.5)
            color: VondrelColors.lightAccent
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Let’s set up a few things first.")
            font: VondrelFonts.serifItalic(14, 1)
            color: VondrelColors.lightTextTertiary
        }
    }
}
