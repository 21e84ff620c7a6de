import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore

// Play or pause, the file's name and duration, and "Export WAV" over a
// transcript. `controls` is a TranscriptAudioControls record as a plain
// object: {isPlaying, durationLabel, audioFileName, onPlayPause, onExport}.
Rectangle {
    id: bar

    property var controls: null
    property VondrelTheme theme: VondrelTheme {}

    color: theme.background
    implicitHeight: Math.max(playButton.height, names.height, exportButton.height) + 28

    T.AbstractButton {
        id: playButton
        objectName: "playPauseButton"
        x: 28
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 36
        implicitHeight: 36
        text: bar.controls && bar.controls.isPlaying ? "\u275A\u275A" : "\u25B6"
        onClicked: if (bar.controls && bar.controls.onPlayPause) bar.controls.onPlayPause()

        background: Rectangle {
            radius: width / 2
            color: VondrelColors.tomato
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: playButton.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: VondrelFonts.sans(14, Font.DemiBold, 1)
            color: "white"
        }
    }

    Column {
        id: names
        anchors {
            left: playButton.right
            leftMargin: 12
            right: exportButton.left
            rightMargin: 12
            verticalCenter: parent.verticalCenter
        }
        spacing: 2

        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: bar.controls ? bar.controls.audioFileName : ""
            maximumLineCount: 1
            elide: Text.ElideRight
            font: VondrelFonts.sans(13, Font.DemiBold, 1)
            color: bar.theme.text
        }
        Text {
            textFormat: Text.PlainText
            text: bar.controls ? bar.controls.durationLabel : ""
            font: VondrelFonts.mono(11, 1)
            color: bar.theme.textSecondary
        }
    }

    Button {
        id: exportButton
        objectName: "exportButton"
        anchors {
            right: parent.right
            rightMargin: 28
            verticalCenter: parent.verticalCenter
        }
        text: "Export WAV"
        palette.button: bar.theme.card
        palette.buttonText: bar.theme.text
        palette.window: bar.theme.background
        palette.windowText: bar.theme.text
        onClicked: if (bar.controls && bar.controls.onExport) bar.controls.onExport()
    }
}
