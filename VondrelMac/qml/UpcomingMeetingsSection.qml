pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// Holds the place of the upcoming meetings on the home screen: a row per
// listed meeting, the first three.
Column {
    id: section

    required property MainWindowState windowState
    required property VondrelTheme theme

    objectName: "upcomingMeetings"
    spacing: 6

    Repeater {
        model: AppState.calendar.upcomingEvents
        delegate: Text {
            required property int index
            required property string title
            objectName: "upcomingMeetingRow"
            visible: index < 3
            text: title
            color: section.theme.text
        }
    }
}
