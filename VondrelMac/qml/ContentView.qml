import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The root view. Its first appearance runs the start-up routine (the library
// load, the built-in recipes and, after onboarding, keys, calendar and the
// active model). Until the screens of the main window and the first-run flow
// arrive it shows the first-run choice of folder and the library's
// recordings. It answers the menus' zoom and theme commands; the main
// layout, not the first-run flow, follows the zoom.
Item {
    id: root
    objectName: "contentView"

    // The window's colours, for the chosen scheme.
    required property VondrelTheme theme

    // The window's view state, handed to every view.
    readonly property MainWindowState windowState: MainWindowState {}

    Component.onCompleted: AppState.startUp()

    Connections {
        target: NotificationCenter
        function onPosted(name: string) {
            if (name === "vondrelZoomIn")
                root.windowState.zoomIn()
            else if (name === "vondrelZoomOut")
                root.windowState.zoomOut()
            else if (name === "vondrelZoomReset")
                root.windowState.resetZoom()
            else if (name === "vondrelToggleTheme")
                AppState.settings.themeMode = AppState.settings.themeMode === "Night" ? "Day" : "Night"
        }
    }

    ColumnLayout {
        visible: !AppState.onboarding.hasCompletedOnboarding
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 520)
        spacing: 16

        Label {
            text: "Welcome to Vondrel"
            font.pixelSize: 28
            color: root.theme.text
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: root.theme.textSecondary
            text: "Recordings and their library file are kept in " + AppState.onboarding.flow.selectedStoragePath + "."
        }
        Button {
            objectName: "finishOnboarding"
            text: "Continue"
            onClicked: AppState.onboarding.finishOnboarding()
        }
    }

    ColumnLayout {
        id: mainLayout
        objectName: "mainLayout"
        visible: AppState.onboarding.hasCompletedOnboarding
        VondrelZoom.factor: root.windowState.zoomLevel
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            objectName: "greeting"
            text: "Hello, " + AppState.settings.userName
            font: VondrelFonts.sans(24, Font.Normal, VondrelZoom.factor)
            color: root.theme.text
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
            visible: AppState.ai.localModelStatus !== ""
            text: AppState.ai.localModelStatus
            color: root.theme.textSecondary
        }
        Label {
            visible: AppState.library.allRecordings.count === 0
            text: "No recordings yet."
            color: root.theme.textSecondary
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
                width: ListView.view.width
                text: model.title + "  ·  " + model.durationLabel
                font: VondrelFonts.sans(13, Font.Normal, VondrelZoom.factor)
                onClicked: AppState.library.activeRecordingID = model.id
            }
        }
    }

    // Files dropped on the window are imported; the state keeps the audio
    // among them and says so when there is none.
    DropArea {
        objectName: "importDropArea"
        anchors.fill: parent
        enabled: AppState.onboarding.hasCompletedOnboarding
        onDropped: (drop) => {
            if (!drop.hasUrls)
                return
            AppState.processing.importDroppedFiles(drop.urls)
            drop.acceptProposedAction()
        }
    }

    // The network activity page covers the window while it is open, below a
    // bar with the way back.
    Loader {
        objectName: "networkActivityPage"
        anchors.fill: parent
        active: AppState.sheets.showNetworkActivity
        sourceComponent: Column {
            Button {
                objectName: "networkActivityBack"
                text: "Back"
                flat: true
                onClicked: AppState.sheets.showNetworkActivity = false
            }
            NetworkActivityView {
                width: parent.width
                height: parent.height - y
                store: AppState.networkLog
                isOfflineMode: AppState.settings.isOfflineMode
                toggleOfflineModeHandler: function() { AppState.settings.toggleOfflineMode() }
            }
        }
    }

    // A folder import's progress floats over the window's bottom right corner
    // while it is wanted; it rises and fades in, and sinks and fades out.
    BatchProgressView {
        id: batchProgress
        objectName: "batchProgress"
        readonly property bool shown: AppState.processing.showBatchProgress
        isDark: root.theme.isDark
        x: root.width - width - 24
        y: shown ? root.height - height - 24 : root.height - height / 2
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on y {
            NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
        }
        Behavior on opacity {
            NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
        }
    }
}
