pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// What the home slot shows until the home screen arrives: a greeting, the
// library's save trouble and its recordings; a row opens its page.
ColumnLayout {
    id: home

    required property MainWindowState windowState
    required property VondrelTheme theme

    spacing: 12

    Label {
        objectName: "greeting"
        text: "Hello, " + AppState.settings.userName
        font: VondrelFonts.sans(24, Font.Normal, home.VondrelZoom.factor)
        color: home.theme.text
    }
    Label {
        visible: AppState.library.librarySaveError !== ""
        objectName: "librarySaveError"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        color: VondrelColors.tomato
        text: "Your library is not saved: " + AppState.library.librarySaveError
    }
    Label {
        visible: AppState.library.allRecordings.count === 0
        text: "No recordings yet."
        color: home.theme.textSecondary
    }
    ListView {
        objectName: "recordingsList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: AppState.library.allRecordings
        delegate: ItemDelegate {
            // The row's roles; "id" cannot be a property name of its own.
            required property var model
            objectName: "recordingRow"
            width: ListView.view.width
            text: model.title + "  ·  " + model.durationLabel
            font: VondrelFonts.sans(13, Font.Normal, home.VondrelZoom.factor)
            onClicked: {
                AppState.library.activeRecordingID = model.id
                home.windowState.detailRecordingID = model.id
            }
        }
    }
}
