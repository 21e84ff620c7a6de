pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// What a recording keeps and listens to, the transcription language, the
// recording notice (not built: shown off and disabled) and the recordings
// folder with the library's count.
Column {
    id: tab

    // The settings window (LantroveSettingsView): its theme, tint, notice
    // state and actions.
    required property var window
    readonly property VondrelTheme theme: window.theme
    readonly property color tint: window.tint

    readonly property var modes: OnboardingOptions.recordingModes()
    readonly property var languages: OnboardingOptions.transcriptionLanguages()
    readonly property var modeOptions: modes.map(mode => ({ id: mode.id, text: mode.title }))
    readonly property var sourceOptions: [
        { id: "mic", text: qsTr("Mic") },
        { id: "systemAudio", text: qsTr("System audio (Zoom / Meet)") },
    ]
    readonly property var languageOptions: languages.map(language => ({ id: language.id, text: language.displayName }))

    objectName: "recordingTab"
    spacing: 18

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Capture")

        SettingsPickerRow {
            objectName: "modeRow"
            theme: tab.theme
            title: qsTr("Mode")
            options: tab.modeOptions
            selection: AppState.settings.recordingMode
            onPicked: raw => AppState.settings.recordingMode = raw
        }
        SettingsPickerRow {
            objectName: "sourceRow"
            theme: tab.theme
            title: qsTr("Input source")
            options: tab.sourceOptions
            selection: AppState.recording.captureMode
            onPicked: raw => AppState.recording.captureMode = raw
        }
        // Audio is float WAV: about 0.7 GB an hour for system audio, 1.4 GB
        // for a stereo microphone.
        SettingsNoteRow {
            objectName: "captureNote"
            theme: tab.theme
            note: AppState.settings.recordingMode === "transcribeOnly"
                ? qsTr("Audio is deleted after transcription. Only text is kept.")
                : qsTr("Audio files are kept alongside transcripts (~1 GB/hr).")
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Language")

        SettingsPickerRow {
            objectName: "languageRow"
            theme: tab.theme
            title: qsTr("Transcription language")
            options: tab.languageOptions
            selection: AppState.settings.transcriptionLanguage
            onPicked: raw => AppState.settings.transcriptionLanguage = raw
        }
        SettingsNoteRow {
            objectName: "languageNote"
            theme: tab.theme
            note: AppState.settings.transcriptionLanguage === "en"
                ? qsTr("Using optimized English-only models for better accuracy.")
                : qsTr("Using multilingual models \u2014 may be slightly less accurate for English.")
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Disclosure")

        // Nothing plays such a notice yet, so the switch cannot be turned on.
        SettingsToggleRow {
            objectName: "noticeRow"
            theme: tab.theme
            title: qsTr("Recording notice")
            subtitle: qsTr("Play \"this call is being recorded\" at start. Required in some U.S. states.")
            isOn: false
            switchEnabled: false
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Storage")

        SettingsFolderBlock {
            theme: tab.theme
            path: AppState.settings.recordingsFolderPath
            note: ControlRules.countText(AppState.library.allRecordings.count, "recording", "recordings")
            onOpenRequested: AppState.settings.openFolder(AppState.settings.recordingsFolderPath)
            onChangeRequested: tab.window.chooseRecordingsFolder()
        }
    }
}
