pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The everyday settings: theme and accent, the greeting's name, the
// recordings folder, three behaviour switches and the list of shortcuts,
// then the notice of a folder change. Everything is AppState's; the folder
// notice belongs to the window, so it outlives a visit to another tab.
Column {
    id: tab

    // The settings window (LantroveSettingsView): its theme, tint, notice
    // state and actions.
    required property var window
    readonly property VondrelTheme theme: window.theme
    readonly property color tint: window.tint

    readonly property var themeLabels: ["System", "Day", "Night"]
    readonly property var accents: [
        { name: "coral", color: VondrelColors.tomato },
        { name: "violet", color: VondrelColors.violet },
        { name: "mustard", color: VondrelColors.mustard },
        { name: "mint", color: VondrelColors.mint },
    ]
    readonly property var behaviors: [
        { title: qsTr("Auto-record meetings"), help: qsTr("Start recording when a calendar event begins."), key: "autoRecordMeetings" },
        { title: qsTr("Clean filler words"), help: qsTr("Remove \"um\", \"uh\", \"like\" from transcripts."), key: "cleanFillerWords" },
        { title: qsTr("Launch at login"), help: qsTr("Start Vondrel when you log in."), key: "launchAtLogin" },
    ]
    // The shortcuts' table, whose keys are the menus' own bindings, so the
    // list cannot disagree with the menus or the shortcuts card.
    readonly property var shortcuts: keyTable.settingsList()

    objectName: "generalTab"
    spacing: 18

    ShortcutTable {
        id: keyTable
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Appearance")

        SettingsLabelledRow {
            theme: tab.theme
            title: qsTr("Theme")
            Rectangle {
                objectName: "themePicker"
                width: segments.implicitWidth + 4
                height: segments.implicitHeight + 4
                radius: height / 2
                color: tab.theme.surfaceAlt
                border.color: VondrelColors.ink
                border.width: 1.5
                Row {
                    id: segments
                    x: 2
                    y: 2
                    Repeater {
                        model: tab.themeLabels
                        delegate: SettingsThemeSegment {
                            required property string modelData
                            theme: tab.theme
                            label: modelData
                            selectedLabel: AppState.settings.themeMode
                            // An unknown label leaves the theme as it is.
                            onClicked: AppState.settings.themeMode = label
                        }
                    }
                }
            }
        }
        SettingsLabelledRow {
            theme: tab.theme
            title: qsTr("Accent color")
            subtitle: qsTr("The primary highlight throughout Vondrel.")
            Row {
                spacing: 6
                Repeater {
                    model: tab.accents
                    delegate: SettingsAccentSwatch {
                        required property var modelData
                        name: modelData.name
                        swatchColor: modelData.color
                        isSelected: AppState.settings.accentColorName === modelData.name
                        onClicked: AppState.settings.accentColorName = name
                    }
                }
            }
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Greeting")

        SettingsLabelledRow {
            theme: tab.theme
            title: qsTr("Your name")
            subtitle: qsTr("Used in the home screen greeting.")
            TextField {
                objectName: "nameField"
                width: 200
                placeholderText: qsTr("Your name")
                text: AppState.settings.userName
                horizontalAlignment: TextInput.AlignRight
                font: VondrelFonts.sans(13, Font.Normal, 1)
                color: tab.theme.text
                placeholderTextColor: tab.theme.textTertiary
                background: Item {}
                // Every edit is stored at once, not only the last.
                onTextEdited: AppState.settings.userName = text
            }
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Library")

        SettingsFolderBlock {
            theme: tab.theme
            path: AppState.settings.recordingsFolderPath
            onOpenRequested: AppState.settings.openFolder(AppState.settings.recordingsFolderPath)
            onChangeRequested: tab.window.chooseRecordingsFolder()
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Behavior")

        Repeater {
            model: tab.behaviors
            delegate: SettingsToggleRow {
                required property var modelData
                theme: tab.theme
                title: modelData.title
                subtitle: modelData.help
                isOn: AppState.settings[modelData.key]
                onFlipped: on => AppState.settings[modelData.key] = on
            }
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Keyboard shortcuts")

        Repeater {
            model: tab.shortcuts
            delegate: SettingsShortcutRow {
                required property var modelData
                theme: tab.theme
                action: modelData.action
                keys: modelData.keys
            }
        }
    }

    SettingsLocationNotice {
        visible: tab.window.showLocationWarning
        theme: tab.theme
        previousPath: tab.window.previousRecordingsPath
        onOpenPreviousRequested: AppState.settings.openFolder(tab.window.previousRecordingsPath)
        onCloseRequested: tab.window.showLocationWarning = false
    }
}
