import QtQuick
import QtQuick.Controls
import QtQuick.Window
import VondrelCore
import VondrelMac

// The main window: the menus, their key sequences, the About panel and the
// root view, whose main layout holds the sheets and alerts. While onboarding
// is not finished the window is fixed at the first-run size. Its colours follow the
// theme setting: Day and Night choose the scheme, System the desktop's.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Vondrel"
    width: 1200
    height: 800
    visible: true
    color: window.theme.background
    palette.window: window.theme.background
    palette.windowText: window.theme.text
    palette.text: window.theme.text
    palette.base: window.theme.surface
    palette.button: window.theme.card
    palette.buttonText: window.theme.text

    readonly property bool isDark: AppState.settings.themeMode === "Night"
        || (AppState.settings.themeMode === "System" && AppState.settings.systemIsDark)
    readonly property VondrelTheme theme: VondrelTheme {
        scheme: window.isDark ? VondrelTheme.Dark : VondrelTheme.Light
    }

    readonly property alias aboutDialog: aboutDialog
    readonly property alias contentView: contentView
    readonly property bool isOnboarding: !AppState.onboarding.hasCompletedOnboarding
    // The rules apply once the window has settled, after the change.
    onIsOnboardingChanged: windowRules.restart()
    Component.onCompleted: windowRules.restart()
    Timer {
        id: windowRules
        interval: 0
        onTriggered: WindowAccessor.applyRules(window, window.isOnboarding, AppState.settings)
    }

    menuBar: AppMenuBar {
        id: appMenuBar
    }
    // The menus act on the meeting whose page is open.
    Binding {
        target: MenuCommands
        property: "openRecordingID"
        value: contentView.windowState.detailRecordingID
    }

    // The menu items' key sequences work whether or not a menu is open.
    Instantiator {
        model: {
            const shortcuts = []
            for (const menu of MenuCommands.menus)
                for (const item of menu.items)
                    if (item.kind === "item" && item.shortcut !== "")
                        shortcuts.push(item)
            return shortcuts
        }
        delegate: Shortcut {
            required property var modelData
            sequence: modelData.shortcut
            context: Qt.ApplicationShortcut
            enabled: MenuCommands.revision >= 0 && MenuCommands.isEnabled(modelData.id)
            onActivated: MenuCommands.trigger(modelData.id)
        }
    }

    Connections {
        target: MenuCommands
        function onAboutRequested() { aboutDialog.open() }
        function onEditRequested(action) {
            const item = window.activeFocusItem
            if (item && typeof item[action] === "function")
                item[action]()
        }
    }

    // The meeting popup, once the calendar has shown one.
    Loader {
        id: meetingPopupLoader
        objectName: "meetingPopupLoader"
        readonly property bool isDark: window.isDark
        active: AppState.calendar.meetingPopup !== null
        sourceComponent: MeetingPopupWindow {
            panel: AppState.calendar.meetingPopup
        }
        onLoaded: item.isDark = Qt.binding(() => meetingPopupLoader.isDark)
    }

    ContentView {
        id: contentView
        anchors.fill: parent
        theme: window.theme
    }

    AboutDialog {
        id: aboutDialog
        anchors.centerIn: parent
    }
}
