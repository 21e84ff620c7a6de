import QtQuick
import VondrelCore
import VondrelMac

// A meeting's page in a window state and theme of its own, for the page's tests.
Rectangle {
    id: host
    property alias page: meetingPage
    property alias windowState: state
    property alias theme: palette
    property string recordingID: ""
    property bool startHidden: false
    color: palette.background

    MainWindowState {
        id: state
        detailTitleHidden: host.startHidden
    }
    VondrelTheme { id: palette }
    MeetingPage {
        id: meetingPage
        anchors.fill: parent
        windowState: state
        theme: palette
        recordingID: host.recordingID
    }
}
