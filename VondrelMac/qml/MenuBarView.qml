import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The tray panel: the running recording, the next meeting, or a note that
// nothing is coming, each with its buttons. Everything comes from `model`;
// the buttons call it and the panel stays open.
Rectangle {
    id: panel

    property MenuBarModel model: null

    width: 280
    implicitHeight: content.implicitHeight
    color: systemPalette.window

    SystemPalette { id: systemPalette }

    Column {
        id: content
        width: parent.width

        Column {
            objectName: "recordingSection"
            visible: panel.model !== null && panel.model.panelSection === "recording"
            width: parent.width
            padding: 12
            spacing: 10
            Row {
                spacing: 6
                Rectangle { width: 8; height: 8; radius: 4; color: "red"; anchors.verticalCenter: parent.verticalCenter }
                Label {
                    objectName: "recordingTitle"
                    text: panel.model && panel.model.recordingTitle !== "" ? panel.model.recordingTitle : "Recording"
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    width: 280 - 24 - 14
                }
            }
            Label {
                objectName: "elapsed"
                textFormat: Text.PlainText
                text: panel.model ? panel.model.elapsedText : ""
                font.pixelSize: 24
                font.weight: Font.Medium
                font.family: "monospace"
                color: "red"
            }
            Button {
                objectName: "stopButton"
                width: 280 - 24
                text: "Stop Recording"
                onClicked: panel.model.stopRecording()
            }
        }

        Column {
            objectName: "meetingSection"
            visible: panel.model !== null && panel.model.panelSection === "meeting"
            width: parent.width
            padding: 12
            spacing: 10
            Label {
                objectName: "meetingTitle"
                width: 280 - 24
                text: panel.model ? panel.model.meetingTitle : ""
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Row {
                spacing: 4
                Label { objectName: "meetingTimeRange"; text: panel.model ? panel.model.meetingTimeRange : ""; textFormat: Text.PlainText; font.pixelSize: 12; opacity: 0.7 }
                Label { objectName: "serviceDot"; visible: service.text !== ""; text: "\u00B7"; opacity: 0.7 }
                Label { id: service; objectName: "meetingService"; visible: text !== ""; text: panel.model ? panel.model.meetingService : ""; textFormat: Text.PlainText; font.pixelSize: 12; opacity: 0.7 }
            }
            Column {
                objectName: "attendees"
                visible: panel.model !== null && panel.model.meetingAttendees !== ""
                spacing: 4
                Label { text: "ATTENDEES"; font.pixelSize: 10; font.weight: Font.DemiBold; color: VondrelColors.tomato }
                Label {
                    objectName: "attendeeNames"
                    width: 280 - 24
                    text: panel.model ? panel.model.meetingAttendees : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    opacity: 0.7
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            Rectangle { width: 280 - 24; height: 1; color: systemPalette.mid }
            Row {
                id: meetingButtons
                spacing: 8
                readonly property int count: joinButton.visible ? 2 : 1
                Button {
                    objectName: "startButton"
                    width: (280 - 24 - meetingButtons.spacing * (meetingButtons.count - 1)) / meetingButtons.count
                    text: "Start Recording"
                    onClicked: panel.model.startRecording()
                }
                Button {
                    id: joinButton
                    objectName: "joinButton"
                    visible: panel.model !== null && panel.model.meetingHasLink
                    width: (280 - 24 - meetingButtons.spacing) / 2
                    text: "Join Meeting"
                    onClicked: panel.model.joinMeeting()
                }
            }
        }

        Column {
            objectName: "idleSection"
            visible: panel.model === null || panel.model.panelSection === "idle"
            width: parent.width
            spacing: 12
            topPadding: 12
            bottomPadding: 12
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No upcoming meetings"
                font.pixelSize: 13
                opacity: 0.7
            }
            Button {
                objectName: "quickRecordButton"
                x: 12
                width: 280 - 24
                text: "\u25CE Quick Record"
                onClicked: panel.model.quickRecord()
            }
        }
    }
    // Return starts the shown meeting's recording.
    Shortcut {
        sequence: "Return"
        enabled: panel.model !== null && panel.model.panelSection === "meeting"
        onActivated: panel.model.startRecording()
    }
}
