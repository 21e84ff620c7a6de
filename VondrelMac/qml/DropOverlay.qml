import QtQuick
import VondrelCore

// What the window shows while files are dragged over it: a dimmer over all
// it is given and, centred, a card asking for audio files. The host makes it
// only while the drag lasts (it is absent, not hidden, otherwise); it eases
// in over 0.2 s as it appears. It takes no input, so the drop reaches the
// window's drop target beneath. The drop's own look may replace this card.
Item {
    id: overlay
    objectName: "dropOverlay"

    required property VondrelTheme theme

    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
    }

    Rectangle {
        objectName: "dropDimmer"
        anchors.fill: parent
        color: Qt.rgba(overlay.theme.text.r, overlay.theme.text.g, overlay.theme.text.b, 0.45)
    }

    RisoCard {
        id: card
        objectName: "dropCard"
        anchors.centerIn: parent
        width: content.implicitWidth + 64
        height: content.implicitHeight + 56
        shadowColor: VondrelColors.tomato
        offset: 8
        cornerRadius: 14
        borderWidth: 1.5
        hover: false
        isDark: overlay.theme.isDark
        bg: overlay.theme.card

        Column {
            id: content
            x: 32
            y: 28
            spacing: 8
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 34
                height: 34
                name: "square.and.arrow.down"
                color: VondrelColors.tomato
            }
            Item { width: 1; height: 4 }
            Text {
                objectName: "dropTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Drop audio files to import")
                font: VondrelFonts.serifItalic(20, 1)
                color: overlay.theme.text
            }
            Text {
                objectName: "dropFormats"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("WAV, MP3, M4A, FLAC, and more")
                font: VondrelFonts.sans(12, Font.Normal, 1)
                color: overlay.theme.textSecondary
            }
        }
    }
}
