import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore

// The root view. Its first appearance runs the start-up routine (the library
// load, the built-in recipes and, after onboarding, keys, calendar and the
// active model). Until the screens of the main window and the first-run flow
// arrive it shows the first-run choice of folder and the library's
// recordings.
Item {
    id: root
    objectName: "contentView"

    Component.onCompleted: appState.startUp()

    ColumnLayout {
        visible: !appState.hasCompletedOnboarding
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 520)
        spacing: 16

        Label {
            text: "Welcome to Vondrel"
            font.pixelSize: 28
            color: VondrelColors.ink
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: VondrelColors.inkSoft
            text: "Recordings and their library file are kept in " + appState.onboardingFlow.selectedStoragePath + "."
        }
        Button {
            objectName: "finishOnboarding"
            text: "Continue"
            onClicked: appState.finishOnboarding()
        }
    }

    ColumnLayout {
        visible: appState.hasCompletedOnboarding
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            text: "Hello, " + appState.userName
            font.pixelSize: 24
            color: VondrelColors.ink
        }
        Label {
            visible: appState.librarySaveError !== ""
            objectName: "librarySaveError"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: VondrelColors.tomato
            text: "Your library is not saved: " + appState.librarySaveError
        }
        Label {
            visible: appState.localModelStatus !== ""
            text: appState.localModelStatus
            color: VondrelColors.inkSoft
        }
        Label {
            visible: appState.allRecordings.length === 0
            text: "No recordings yet."
            color: VondrelColors.inkSoft
        }
        ListView {
            objectName: "recordingsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: appState.allRecordings
            delegate: ItemDelegate {
                required property var modelData
                width: ListView.view.width
                text: modelData.title + "  ·  " + modelData.durationLabel
                onClicked: appState.activeRecordingID = modelData.id
            }
        }
    }

    // The network activity page covers the window while it is open, below a
    // bar with the way back.
    Loader {
        objectName: "networkActivityPage"
        anchors.fill: parent
        active: appState.showNetworkActivity
        sourceComponent: Column {
            Button {
                objectName: "networkActivityBack"
                text: "Back"
                flat: true
                onClicked: appState.showNetworkActivity = false
            }
            NetworkActivityView {
                width: parent.width
                height: parent.height - y
                store: appState.networkActivityLog
                isOfflineMode: appState.isOfflineMode
                toggleOfflineModeHandler: function() { appState.toggleOfflineMode() }
            }
        }
    }
}
