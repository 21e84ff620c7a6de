import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The root view. Its first appearance runs the start-up routine (the library
// load, the built-in recipes and, after onboarding, keys, calendar and the
// active model). Until the screens of the main window and the first-run flow
// arrive it shows the first-run choice of folder and the library's
// recordings.
Item {
    id: root
    objectName: "contentView"

    Component.onCompleted: AppState.startUp()

    ColumnLayout {
        visible: !AppState.hasCompletedOnboarding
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
            text: "Recordings and their library file are kept in " + AppState.onboardingFlow.selectedStoragePath + "."
        }
        Button {
            objectName: "finishOnboarding"
            text: "Continue"
            onClicked: AppState.finishOnboarding()
        }
    }

    ColumnLayout {
        visible: AppState.hasCompletedOnboarding
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            text: "Hello, " + AppState.userName
            font.pixelSize: 24
            color: VondrelColors.ink
        }
        Label {
            visible: AppState.librarySaveError !== ""
            objectName: "librarySaveError"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: VondrelColors.tomato
            text: "Your library is not saved: " + AppState.librarySaveError
        }
        Label {
            visible: AppState.localModelStatus !== ""
            text: AppState.localModelStatus
            color: VondrelColors.inkSoft
        }
        Label {
            visible: AppState.allRecordings.count === 0
            text: "No recordings yet."
            color: VondrelColors.inkSoft
        }
        ListView {
            objectName: "recordingsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: AppState.allRecordings
            delegate: ItemDelegate {
                // The row's roles; "id" cannot be a property name of its own.
                required property var model
                width: ListView.view.width
                text: model.title + "  ·  " + model.durationLabel
                onClicked: AppState.activeRecordingID = model.id
            }
        }
    }
}
