import QtQuick
import VondrelCore
import VondrelMac

// The row of the recording being made: its live view in a frame on a
// tomato offset shadow. Until the live view exists, the recording's card
// content with the running time and a pulsing dot. Neither clickable nor
// with a menu.
Item {
    id: card

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property string title
    required property string source
    required property string relativeTime
    required property string durationLabel
    // The live recording view; empty until the meeting page brings it.
    property Component liveRecordingView: null

    implicitHeight: liveView.active ? liveView.implicitHeight : fallback.implicitHeight + 40
    Accessible.name: title

    Rectangle {
        objectName: "liveShadow"
        x: 5
        y: 5
        width: card.width
        height: card.height
        radius: 14
        color: VondrelColors.withOpacity(VondrelColors.tomato, 0.35)
    }
    Rectangle {
        objectName: "liveFace"
        anchors.fill: parent
        radius: 14
        color: card.theme.background
        border.width: 1.5
        border.color: card.theme.text
    }

    Loader {
        id: liveView
        objectName: "liveRecordingViewSlot"
        width: card.width
        active: card.liveRecordingView !== null
        sourceComponent: card.liveRecordingView
    }

    Column {
        id: fallback
        x: 20
        y: 20
        width: card.width - 40
        spacing: 6
        visible: !liveView.active

        RecordingCardContent {
            width: parent.width
            windowState: card.windowState
            theme: card.theme
            recordingID: card.recordingID
            title: card.title
            source: card.source
            // A recording in progress started today: its clock time says when.
            whenText: card.relativeTime
            durationLabel: card.durationLabel
        }
        Row {
            spacing: 6

            Rectangle {
                id: breathingDot
                objectName: "liveDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: VondrelColors.tomato
                PulseAnimation on opacity { dot: breathingDot }
            }
            Text {
                objectName: "liveElapsed"
                anchors.verticalCenter: parent.verticalCenter
                text: MainWindowRules.elapsedTimeLabel(AppState.recording.recordingElapsedSeconds) // qmllint disable type
                textFormat: Text.PlainText
                font: VondrelFonts.mono(12, card.windowState.zoomLevel)
                color: VondrelColors.tomato
            }
        }
    }
}
