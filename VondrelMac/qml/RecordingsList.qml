pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// Holds the place of the recordings list on the home screen: a row per
// recording the sidebar's filter admits.
Column {
    id: list

    required property MainWindowState windowState
    required property VondrelTheme theme
    readonly property int count: filter.count

    objectName: "recordingsList"

    RecordingFilterModel {
        id: filter
        library: AppState.library
        filterName: list.windowState.sidebarFilter
        filterValue: list.windowState.sidebarFilterValue
    }

    Repeater {
        model: filter
        delegate: Text {
            required property string title
            objectName: "recordingCard"
            bottomPadding: 14
            text: title
            color: list.theme.text
        }
    }
}
