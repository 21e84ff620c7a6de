pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// What stays on this computer and what leaves it, the three permissions as
// the system answers them now, and the data and network controls.
Column {
    id: tab

    // The settings window (LantroveSettingsView): its theme, tint, notice
    // state and actions.
    required property var window
    readonly property VondrelTheme theme: window.theme
    readonly property color tint: window.tint
    readonly property OnboardingFlow flow: AppState.onboarding.flow

    objectName: "privacyTab"
    spacing: 18

    // Asked afresh each time the tab shows.
    Component.onCompleted: {
        flow.refreshMicrophoneStatus()
        flow.refreshScreenRecordingStatus()
    }

    RisoCard {
        objectName: "privacySummaryCard"
        width: tab.width
        height: summaryLine.implicitHeight + 36
        shadowColor: VondrelColors.mint
        offset: 5
        cornerRadius: 14
        borderWidth: 1.5
        bg: tab.theme.card
        hover: false
        isDark: tab.theme.isDark
        Row {
            id: summaryLine
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 14
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                name: "lock.shield.fill"
                color: VondrelColors.mint
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: summaryLine.width - 28 - 14
                spacing: 4
                Text {
                    width: parent.width
                    text: qsTr("Audio \u00b7 transcripts \u00b7 notes \u2014 all local.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: VondrelFonts.serifItalic(18, 1)
                    color: tab.theme.text
                }
                Text {
                    objectName: "privacySummary"
                    width: parent.width
                    text: qsTr("Cloud models receive transcript text with your API key; model downloads and update checks also go out. Every request is in the network log.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize * 1.2 + 2
                    font: VondrelFonts.sans(12.5, Font.Normal, 1)
                    color: tab.theme.textTertiary
                }
            }
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Permissions")

        SettingsLabelledRow {
            objectName: "microphoneRow"
            theme: tab.theme
            title: qsTr("Microphone")
            subtitle: qsTr("Used only while you're recording.")
            SettingsPermissionIcon {
                objectName: "microphoneStatus"
                theme: tab.theme
                status: tab.flow.microphoneStatus
            }
        }
        SettingsLabelledRow {
            objectName: "systemAudioRow"
            theme: tab.theme
            title: qsTr("System audio")
            subtitle: qsTr("Your output device's monitor (audio only). Required for Zoom / Meet.")
            SettingsPermissionIcon {
                objectName: "systemAudioStatus"
                theme: tab.theme
                status: tab.flow.screenRecordingStatus
            }
        }
        SettingsLabelledRow {
            objectName: "calendarRow"
            theme: tab.theme
            title: qsTr("Calendar")
            subtitle: qsTr("Read-only. Titles, times, attendees \u2014 never invite bodies.")
            SymbolIcon {
                objectName: "calendarStatus"
                width: 14
                height: 14
                name: AppState.calendar.calendarAuthorized ? "checkmark.circle.fill" : "xmark.circle"
                color: AppState.calendar.calendarAuthorized ? VondrelColors.mint : tab.theme.textTertiary
            }
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Data")

        // No export exists yet: the button shows it cannot be used.
        SettingsLabelledRow {
            theme: tab.theme
            title: qsTr("Export all data")
            SettingsRowButton {
                objectName: "exportButton"
                theme: tab.theme
                color: VondrelColors.paper
                text: qsTr("Export\u2026")
                enabled: false
                opacity: 0.45
            }
        }
        SettingsLabelledRow {
            theme: tab.theme
            title: qsTr("Restart onboarding")
            SettingsRowButton {
                objectName: "restartOnboardingButton"
                theme: tab.theme
                color: VondrelColors.paper
                text: qsTr("Restart\u2026")
                onClicked: tab.window.requestRestartOnboarding()
            }
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Network")

        SettingsToggleRow {
            objectName: "offlineRow"
            theme: tab.theme
            title: qsTr("Offline mode")
            subtitle: qsTr("Block all outbound network requests. Models must already be downloaded.")
            isOn: AppState.settings.isOfflineMode
            // The new value, never a flip a binding could invert.
            onFlipped: on => AppState.settings.setOfflineMode(on)
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Advanced")

        SettingsLabelledRow {
            theme: tab.theme
            title: qsTr("MCP Server")
            subtitle: qsTr("Model Context Protocol for external tool integration.")
            SettingsRowButton {
                objectName: "configureMCPButton"
                theme: tab.theme
                text: qsTr("Configure\u2026")
                onClicked: tab.window.openMCPConfig()
            }
        }
        SettingsLabelledRow {
            theme: tab.theme
            title: qsTr("Network activity")
            subtitle: qsTr("View all outbound API requests.")
            SettingsRowButton {
                objectName: "viewLogButton"
                theme: tab.theme
                text: qsTr("View log")
                onClicked: tab.window.closeThenRun("showNetworkActivity")
            }
        }
    }
}
