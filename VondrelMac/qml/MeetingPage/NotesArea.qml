import QtQuick
import VondrelCore
import VondrelMac

// Stands in for the notes section until it arrives: the agreed properties
// and a frame of its size.
Item {
    id: area

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    property string typedNotes: ""
    property string enhancedNotes: ""
    property bool hasSummary: false
    property list<int> editedLines
    property string bannerText: ""
    property string badgeModelName: ""
    property bool hasSpeech: false

    objectName: "notesArea"
    implicitHeight: 480

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 16
        anchors.bottomMargin: 8
        radius: 10
        color: area.theme.surface
        border.color: area.theme.hairline
        Text {
            anchors.centerIn: parent
            text: "Notes"
            color: area.theme.textTertiary
        }
    }
}
