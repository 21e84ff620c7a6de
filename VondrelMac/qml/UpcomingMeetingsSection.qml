pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// The home screen's short agenda: "UPCOMING" with the calendar filter, then
// a row for each of the next three meetings in the calendar's order. It
// keeps no state: "now" is the state's clock, read again whenever the
// calendar publishes a change (every refresh), so "starting soon" follows
// the minute loop rather than a timer of its own.
Column {
    id: section

    required property MainWindowState windowState
    required property VondrelTheme theme

    property date now: AppState.now()

    function readClock() {
        now = AppState.now()
    }

    objectName: "upcomingMeetings"
    spacing: 8

    Connections {
        target: AppState.calendar.upcomingEvents
        function onCountChanged() { section.readClock() }
        function onDataChanged() { section.readClock() }
        function onModelReset() { section.readClock() }
        function onRowsMoved() { section.readClock() }
    }
    Connections {
        target: AppState.calendar
        function onCalendarPassFinished() { section.readClock() }
        function onAutoRecordEventIDChanged() { section.readClock() }
        function onActiveBriefChanged() { section.readClock() }
    }

    Row {
        objectName: "upcomingHeader"
        spacing: 8

        Text {
            objectName: "upcomingLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: "UPCOMING"
            font: VondrelFonts.tracked(VondrelFonts.mono(10, section.windowState.zoomLevel), 1)
            color: VondrelColors.lightAccent
        }
        CalendarFilterMenu {
            anchors.verticalCenter: parent.verticalCenter
            visible: AppState.calendar.availableCalendars.count > 0
            windowState: section.windowState
            theme: section.theme
        }
    }

    Repeater {
        model: AppState.calendar.upcomingEvents

        UpcomingMeetingRow {
            required property int index
            // The whole event, for its id (a name QML keeps for itself).
            required property var item

            visible: index < UpcomingMeetingRules.shownMeetings
            width: section.width
            windowState: section.windowState
            theme: section.theme
            now: section.now
            eventID: item.id
        }
    }
}
