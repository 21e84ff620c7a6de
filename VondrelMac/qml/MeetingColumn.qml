import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// What the meeting page column shows until the meeting page arrives: the
// recording's title over its transcript, read only.
ColumnLayout {
    id: meeting

    required property VondrelTheme theme
    required property string recordingID
    // Changes whenever the library's recordings or transcripts do.
    required property int libraryRevision

    spacing: 0

    Label {
        objectName: "meetingTitle"
        Layout.fillWidth: true
        Layout.leftMargin: 56
        Layout.rightMargin: 56
        Layout.topMargin: 24
        Layout.bottomMargin: 16
        elide: Text.ElideRight
        text: meeting.libraryRevision >= 0 ? AppState.library.recordingTitle(meeting.recordingID) ?? "" : ""
        font: VondrelFonts.serif(26, meeting.VondrelZoom.factor)
        color: meeting.theme.text
    }
    TranscriptPane {
        objectName: "meetingTranscript"
        Layout.fillWidth: true
        Layout.fillHeight: true
        theme: meeting.theme
        isLive: AppState.recording.isRecording && AppState.library.activeRecordingID === meeting.recordingID
        turns: meeting.libraryRevision >= 0 ? AppState.library.transcriptTurns(meeting.recordingID) : []
    }
}
