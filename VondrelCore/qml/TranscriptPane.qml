pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore

// One recording's transcript: an optional audio bar, a header saying whether
// the transcript is live, and one row per turn. The pane plays, exports and
// renames nothing: clicks on a turn's text and on a speaker label go to the
// host's handlers, which also decide whether those are clickable at all.
Rectangle {
    id: pane

    // TranscriptTurn records as plain objects: {id, speakerLabel,
    // speakerLocalID, timestamp, startSec, text, isLive}.
    property var turns: []
    property bool isLive: false
    property VondrelTheme theme: VondrelTheme {}
    // A TranscriptAudioControls record ({isPlaying, durationLabel,
    // audioFileName, onPlayPause, onExport}) or null for no audio bar.
    property var audioControls: null
    // Functions taking the turn, or null: with one, turn texts (or speaker
    // labels) become clickable.
    property var turnTapHandler: null
    property var speakerTapHandler: null
    // Confidence of each speaker assignment, keyed by speakerLocalID.
    property var speakerConfidence: ({})

    readonly property string title: isLive ? "LIVE TRANSCRIPT" : "TRANSCRIPT"
    readonly property bool hasAudioControls: audioControls ? true : false

    function isLowConfidence(turn) {
        return TranscriptPaneRules.isLowConfidence(speakerConfidence, turn.speakerLocalID)
    }

    implicitWidth: 560
    implicitHeight: 640
    color: theme.surface

    TranscriptAudioBar {
        id: audioBar
        objectName: "audioBar"
        visible: pane.hasAudioControls
        width: pane.width
        height: pane.hasAudioControls ? implicitHeight : 0
        controls: pane.audioControls
        theme: pane.theme
    }

    Rectangle {
        id: audioBarLine
        anchors.top: audioBar.bottom
        visible: pane.hasAudioControls
        width: pane.width
        height: pane.hasAudioControls ? 1 : 0
        color: pane.theme.hairline
    }

    Item {
        id: headerRow
        anchors {
            top: audioBarLine.bottom
            topMargin: 24
            left: parent.left
            leftMargin: 28
            right: parent.right
            rightMargin: 28
        }
        height: Math.max(title.height, engine.height)

        PaneHeaderLabel {
            id: title
            objectName: "transcriptTitle"
            anchors.verticalCenter: parent.verticalCenter
            theme: pane.theme
            text: pane.title
        }
        Text {
            id: engine
            anchors {
                right: parent.right
                verticalCenter: parent.verticalCenter
            }
            text: "Whisper"
            font: VondrelFonts.sans(11, Font.Medium, 1)
            color: pane.theme.textSecondary
        }
    }

    ListView {
        id: turnList
        objectName: "turnList"
        anchors {
            top: headerRow.bottom
            topMargin: 16
            left: parent.left
            leftMargin: 28
            right: parent.right
            rightMargin: 28
            bottom: parent.bottom
            bottomMargin: 24
        }
        clip: true
        spacing: 14
        boundsBehavior: Flickable.StopAtBounds
        model: IdentifiedListModel {
            items: pane.turns
        }
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        delegate: TranscriptTurnRow {
            required property var item
            width: ListView.view.width
            turn: item
            theme: pane.theme
            tappable: typeof pane.turnTapHandler === "function"
            speakerTappable: typeof pane.speakerTapHandler === "function"
            isLowConfidence: pane.isLowConfidence(item)
            // The callback is a function held in a var property.
            onTapped: pane.turnTapHandler(item) // qmllint disable type
            // The callback is a function held in a var property.
            onSpeakerTapped: pane.speakerTapHandler(item) // qmllint disable type
        }
    }
}
