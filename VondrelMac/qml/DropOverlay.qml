import QtQuick
import VondrelCore

// What the window shows while files are dragged over it: a dimmer of the
// text colour over all it is given and, centred, a card on a tomato shadow
// asking for audio files. The host makes it only while the drag lasts (it is
// absent, not hidden, otherwise); it eases in over 0.2 s as it appears. It
// takes no input, so the drop reaches the window's drop target beneath. The
// texts follow the zoom written above it.
Item {
    id: overlay
    objectName: "dropOverlay"

    required property VondrelTheme theme
    readonly property real zoom: VondrelZoom.factor

    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
    }

    Rectangle {
        objectName: "dropDimmer"
        anchors.fill: parent
        color: VondrelColors.withOpacity(overlay.theme.text, 0.45)
    }

    RisoCard {
        id: card
        objectName: "dropCard"
        anchors.centerIn: parent
        // Whole even sizes keep the centred card on whole points.
        width: Math.ceil(content.implicitWidth / 2) * 2 + 80
        height: Math.ceil(content.implicitHeight / 2) * 2 + 80
        shadowColor: VondrelColors.tomato
        offset: 8
        cornerRadius: 14
        borderWidth: 1.5
        hover: false
        isDark: overlay.theme.isDark

        Column {
            id: content
            x: 40
            y: 40
            spacing: 16

            SymbolIcon {
                objectName: "dropSymbol"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 48
                height: 48
                name: "square.and.arrow.down"
                color: VondrelColors.tomato
            }
            Text {
                objectName: "dropTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Drop audio files to import")
                textFormat: Text.PlainText
                font: VondrelFonts.serifItalic(22, overlay.zoom)
                color: overlay.theme.text
            }
            Text {
                objectName: "dropFormats"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("WAV, MP3, M4A, FLAC, and more")
                textFormat: Text.PlainText
                font: VondrelFonts.sans(13, Font.Normal, overlay.zoom)
                color: overlay.theme.textSecondary
            }
        }
    }
}
