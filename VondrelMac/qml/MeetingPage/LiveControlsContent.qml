import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The meeting page's recording card, inside the frame the page draws: the
// running time with its dot (a pause mark while paused), pause or resume and
// stop, over the live input levels 48 high.
Item {
    id: controls

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property bool isPaused: AppState.recording.isPaused

    objectName: "liveControlsContent"
    implicitHeight: stack.implicitHeight

    component CardButton: T.AbstractButton {
        id: cardButton
        property string symbol
        property color symbolColor
        property color face
        property color outline

        implicitWidth: 32
        implicitHeight: 32
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: Rectangle {
            radius: 7
            color: cardButton.face
            border.width: 1
            border.color: cardButton.outline
        }
        contentItem: Item {
            SymbolIcon {
                objectName: "symbol"
                anchors.centerIn: parent
                width: 13
                height: 13
                name: cardButton.symbol
                color: cardButton.symbolColor
            }
        }
        VondrelFocusRing { cornerRadius: 7 }
    }

    // Sized by its host; the parts take its width.
    Column {
        id: stack
        width: controls.width
        spacing: 8

        Item {
            objectName: "liveStatusRow"
            width: controls.width
            height: 32

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                // The indicator: a breathing dot while recording, a pause mark while paused.
                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8

                    Rectangle {
                        id: breathingDot
                        objectName: "liveCardDot"
                        visible: !controls.isPaused
                        anchors.fill: parent
                        radius: 4
                        color: VondrelColors.accent
                        PulseAnimation on opacity { dot: breathingDot }
                    }
                    SymbolIcon {
                        objectName: "liveCardPauseMark"
                        visible: controls.isPaused
                        anchors.fill: parent
                        name: "pause.fill"
                        color: VondrelColors.lightAccent2
                    }
                }
                Text {
                    objectName: "liveCardElapsed"
                    anchors.verticalCenter: parent.verticalCenter
                    text: MeetingPageRules.liveStatusText(AppState.recording.recordingElapsedSeconds, controls.isPaused) // qmllint disable type
                    textFormat: Text.PlainText
                    font: VondrelFonts.mono(13, controls.windowState.zoomLevel)
                    color: controls.isPaused ? VondrelColors.lightAccent2 : controls.theme.text
                }
            }

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                CardButton {
                    objectName: "liveCardPauseButton"
                    text: controls.isPaused ? qsTr("Resume") : qsTr("Pause")
                    symbol: controls.isPaused ? "play.fill" : "pause.fill"
                    symbolColor: controls.theme.textSecondary
                    face: controls.theme.surface
                    outline: controls.theme.hairline
                    onClicked: AppState.recording.togglePause()
                }
                CardButton {
                    objectName: "liveCardStopButton"
                    text: qsTr("Stop recording")
                    symbol: "stop.fill"
                    symbolColor: VondrelColors.accent
                    face: VondrelColors.withOpacity(VondrelColors.accent, 0.1)
                    outline: VondrelColors.withOpacity(VondrelColors.accent, 0.2)
                    // This card exists only while this meeting is recorded: the toggle stops it.
                    onClicked: AppState.recording.toggleRecording()
                }
            }
        }

        WaveformView {
            objectName: "liveCardWaveform"
            width: controls.width
            height: 48
            levels: AppState.recording.audioLevels
            isPaused: controls.isPaused
            theme: controls.theme
        }
    }
}
