pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The settings window's content: the sidebar of five tabs and a scrolling
// page with the selected tab's header and sections. It is made afresh each
// time the sheet opens, so it starts on General with no folder notice. The
// controls change AppState as they are used; nothing is applied on close.
// Day and Night force the window's scheme; System follows the desktop.
Rectangle {
    id: view

    property string selectedTab: "general"
    property bool showLocationWarning: false
    property string previousRecordingsPath: ""
    // The folder panel; tests hand in one of their own.
    property var folderChooser: DesktopFolderChooser {}

    readonly property bool isDark: AppState.settings.themeMode === "Night"
        || (AppState.settings.themeMode === "System" && AppState.settings.systemIsDark)
    readonly property VondrelTheme theme: VondrelTheme {
        scheme: view.isDark ? VondrelTheme.Dark : VondrelTheme.Light
    }
    readonly property var tabs: AppState.settings.settingsTabs
    readonly property var currentTab: tabs.find(tab => tab.id === selectedTab) ?? tabs[0]
    readonly property color tint: currentTab.tint
    readonly property var headers: ({
        general: { title: qsTr("The small dials."), subtitle: qsTr("How Vondrel shows up day-to-day.") },
        models: { title: qsTr("Models."), subtitle: qsTr("Every model lives on your computer. Swap any time.") },
        recording: { title: qsTr("Capture."), subtitle: qsTr("How Vondrel listens and what it keeps.") },
        privacy: { title: qsTr("On your computer."), subtitle: qsTr("What stays where, and who talks to whom.") },
        about: { title: qsTr("Vondrel."), subtitle: qsTr("Meeting notes that stay on your computer.") },
    })
    readonly property alias page: page
    readonly property alias tabContent: tabContent

    // The Privacy tab's "Restart…": the host asks before it restarts.
    signal restartOnboardingRequested()

    objectName: "lantroveSettingsView"
    color: theme.background

    readonly property var tabFiles: ({
        general: "SettingsGeneralTab.qml",
        models: "SettingsModelsTab.qml",
        recording: "SettingsRecordingTab.qml",
        privacy: "SettingsPrivacyTab.qml",
        about: "SettingsAboutTab.qml",
    })
    function showSelectedTab() {
        tabContent.setSource(Qt.resolvedUrl(tabFiles[selectedTab]), { window: view })
        // Each tab opens at its top, not where the last one was scrolled to.
        page.contentY = 0
    }
    onSelectedTabChanged: showSelectedTab()
    // Asked to open on the key field: on Models, which opens it.
    Component.onCompleted: {
        if (AppState.sheets.settingsFocus === "apiKey" && selectedTab !== "models")
            selectedTab = "models"
        else
            showSelectedTab()
    }

    function dismiss() {
        AppState.sheets.showSettings = false
    }
    // Raised once the click that asked is over: a sheet opened while the
    // settings sheet still handles that click would close the settings.
    function openMCPConfig() {
        Qt.callLater(() => AppState.sheets.showMCPConfig = true) // qmllint disable type
    }
    // Closes the window, then raises the flag 300 ms later. The state keeps
    // the timer: this view is gone by then.
    function closeThenRun(flag: string) {
        dismiss()
        AppState.sheets.raiseLater(flag, 300)
    }
    function requestRestartOnboarding() {
        restartOnboardingRequested()
    }
    // The folder is created and tried before it is taken; one that cannot
    // be used keeps the old folder and the state says why.
    function chooseRecordingsFolder() {
        folderChooser.choose(
            qsTr("Select a new folder for Vondrel recordings. Existing recordings will stay in the current location."),
            qsTr("Choose"),
            folder => {
                const url = folder ? folder.toString() : ""
                if (!url.startsWith("file://"))
                    return
                const previous = AppState.settings.recordingsFolderPath
                if (!AppState.settings.changeRecordingsFolder(decodeURIComponent(url.substring(7))))
                    return
                view.previousRecordingsPath = previous
                view.showLocationWarning = true
            })
    }

    Row {
        anchors.fill: parent

        Rectangle {
            objectName: "settingsSidebar"
            width: 190
            height: parent.height
            color: view.theme.surface
            Column {
                width: parent.width
                Row {
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 20
                    bottomPadding: 12
                    spacing: 8
                    LantroveMark {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 22
                        shadowOffset: 3
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Vondrel"
                        textFormat: Text.PlainText
                        font: VondrelFonts.serifItalic(18, 1)
                        color: view.theme.text
                    }
                }
                Item {
                    width: parent.width
                    height: settingsEyebrow.implicitHeight + 10
                    EyebrowLabel {
                        id: settingsEyebrow
                        x: 14
                        text: qsTr("Settings")
                        color: view.theme.textTertiary
                    }
                }
                Column {
                    x: 6
                    width: parent.width - 12
                    spacing: 2
                    Repeater {
                        model: view.tabs
                        delegate: SettingsTabButton {
                            id: tabButton
                            required property var modelData
                            theme: view.theme
                            tabID: tabButton.modelData.id
                            label: tabButton.modelData.label
                            iconName: tabButton.modelData.icon
                            tint: tabButton.modelData.tint
                            selected: view.selectedTab === tabButton.modelData.id
                            onClicked: view.selectedTab = tabButton.tabID
                        }
                    }
                }
            }
        }
        Rectangle {
            width: 1.5
            height: parent.height
            color: view.theme.hairline
        }
        Item {
            width: parent.width - 190 - 1.5
            height: parent.height
            MeshBackground {
                anchors.fill: parent
                theme: view.theme
                variant: MeshBackground.A
                meshOpacity: 0.3
            }
            Flickable {
                id: page
                objectName: "settingsPage"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: pageColumn.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                Column {
                    id: pageColumn
                    width: page.width

                    Column {
                        objectName: "tabHeader"
                        x: 32
                        width: pageColumn.width - 64
                        topPadding: 26
                        bottomPadding: 22
                        EyebrowLabel {
                            objectName: "headerEyebrow"
                            text: "\u2605 " + view.currentTab.label
                            color: view.tint
                        }
                        Text {
                            objectName: "headerTitle"
                            topPadding: 6
                            text: view.headers[view.selectedTab].title
                            textFormat: Text.PlainText
                            font: VondrelFonts.serifItalic(36, 1)
                            color: view.theme.text
                        }
                        Text {
                            objectName: "headerSubtitle"
                            width: parent.width
                            topPadding: 4
                            text: view.headers[view.selectedTab].subtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            lineHeightMode: Text.FixedHeight
                            lineHeight: font.pixelSize * 1.2 + 3
                            font: VondrelFonts.serifItalic(14, 1)
                            color: view.theme.textTertiary
                        }
                    }
                    // Made anew on each switch: a tab reads the permissions or the
                    // hardware again as it shows.
                    Loader {
                        id: tabContent
                        x: 32
                        width: pageColumn.width - 64
                        height: item ? (item as Item).implicitHeight + 32 : 0
                    }
                }
            }
        }
    }

    AbstractButton {
        objectName: "settingsCloseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        width: 24
        height: 24
        Accessible.name: qsTr("Close")
        background: Rectangle {
            radius: 12
            color: view.theme.surfaceAlt
            border.width: 1
            border.color: view.theme.hairline
        }
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                width: 11
                height: 11
                name: "xmark"
                color: view.theme.textTertiary
            }
        }
        onClicked: view.dismiss()
    }
}
