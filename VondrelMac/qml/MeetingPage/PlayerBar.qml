import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The transcript panel's player: a bar that seeks on press and drag, skips
// of 15 seconds, play and pause, and the elapsed and total times, all for
// the panel's meeting (the model says where its player stands).
Rectangle {
    id: bar
    objectName: "playerBar"

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property TranscriptPanelModel panelModel

    readonly property real zoom: windowState.zoomLevel

    implicitHeight: 1 + 12 + controls.implicitHeight + 8 + 12 + 12
    color: theme.background

    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(bar.theme.text.r, bar.theme.text.g, bar.theme.text.b, 0.08)
    }

    Item {
        id: progressBar
        objectName: "progressBar"
        x: 20
        y: 1 + 12
        width: parent.width - 40
        height: 12

        readonly property real filled: Math.max(0, width * bar.panelModel.progress)

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 4
            radius: 2
            color: bar.theme.surfaceAlt
        }
        Rectangle {
            objectName: "progressFill"
            anchors.verticalCenter: parent.verticalCenter
            width: progressBar.filled
            height: 4
            radius: 2
            color: VondrelColors.tomato
        }
        Rectangle {
            objectName: "progressKnob"
            x: Math.max(0, progressBar.filled - 6)
            width: 12
            height: 12
            radius: 6
            color: VondrelColors.tomato
        }
        MouseArea {
            anchors.fill: parent
            onPressed: mouse => bar.panelModel.seekToBar(mouse.x, width)
            onPositionChanged: mouse => {
                if (pressed)
                    bar.panelModel.seekToBar(mouse.x, width)
            }
        }
    }

    RowLayout {
        id: controls
        x: 20
        y: progressBar.y + progressBar.height + 8
        width: parent.width - 40
        spacing: 16

        Text {
            objectName: "elapsedTime"
            Layout.preferredWidth: 44
            textFormat: Text.PlainText
            text: bar.panelModel.elapsedLabel
            font: VondrelFonts.mono(11, bar.zoom)
            color: bar.theme.textTertiary
        }
        Item { Layout.fillWidth: true }
        PlayerSkipButton {
            objectName: "skipBackButton"
            theme: bar.theme
            symbol: "gobackward.15"
            text: "Skip back 15 seconds"
            onClicked: bar.panelModel.seek(bar.panelModel.skipBackTarget)
        }
        T.AbstractButton {
            id: playButton
            objectName: "playPauseButton"
            implicitWidth: 40
            implicitHeight: 40
            focusPolicy: Qt.StrongFocus
            text: bar.panelModel.isPlaying ? "Pause" : "Play"
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: bar.panelModel.togglePlayback()
            background: Rectangle {
                radius: 20
                color: Qt.rgba(VondrelColors.tomato.r, VondrelColors.tomato.g, VondrelColors.tomato.b, 0.1)
            }
            contentItem: Item {
                SymbolIcon {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    name: bar.panelModel.isPlaying ? "pause.fill" : "play.fill"
                    color: VondrelColors.tomato
                }
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
        PlayerSkipButton {
            objectName: "skipForwardButton"
            theme: bar.theme
            symbol: "goforward.15"
            text: "Skip forward 15 seconds"
            onClicked: bar.panelModel.seek(bar.panelModel.skipForwardTarget)
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "totalTime"
            Layout.preferredWidth: 44
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            text: bar.panelModel.durationLabel
            font: VondrelFonts.mono(11, bar.zoom)
            color: bar.theme.textTertiary
        }
    }
}
