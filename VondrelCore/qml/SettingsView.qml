pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore

// A settings page for a host that owns the settings: it shows the values the
// host hands in and reports every use of a control through a signal. It
// changes nothing itself, not even the two pickers' selections: a pick is
// reported with the chosen raw value and shows once the host sets it.
// Colours from `theme`, fonts at scale 1.
Rectangle {
    id: screen

    property VondrelTheme theme: VondrelTheme {}

    property string userName
    property string userEmail
    property string iCloudStatus
    // Raw values of the option tables.
    property string transcriptionTier: "balanced"
    property string transcriptionLanguage: "auto"
    property string aiSummaryModel: "localFast"
    property string selectedLocalModelName
    property string recordingMode: "saveRecording"
    property string storagePath
    property bool recordingDisclosure: false
    property bool toneMatchingEnabled: false
    property bool hasAnthropicKey: false
    property bool hasOpenAIKey: false

    signal transcriptionLanguagePicked(string raw)
    signal recordingModePicked(string raw)
    signal signOut()
    signal changeStorage()
    signal toggleDisclosure(bool on)
    signal toggleToneMatching(bool on)
    signal setupAnthropicKey()
    signal setupOpenAIKey()
    signal exportAll()
    signal deleteAll()
    signal restartOnboarding()

    readonly property var tier: OnboardingOptions.transcriptionTier(screen.transcriptionTier)
    readonly property var summaryModel: OnboardingOptions.summaryModel(screen.aiSummaryModel)
    readonly property string separator: " \u00b7 "

    implicitWidth: 390
    implicitHeight: 844
    color: theme.background

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: page
            width: scroller.width
            spacing: 24
            bottomPadding: 40

            Text {
                objectName: "title"
                leftPadding: 28
                rightPadding: 28
                topPadding: 24
                text: qsTr("Settings")
                font: VondrelFonts.serifItalic(26, 1)
                color: screen.theme.text
            }

            SharedSettingsSectionCard {
                theme: screen.theme
                title: "Account"
                width: page.width

                SharedSettingsInfoRow { theme: screen.theme; label: "Name"; value: screen.userName }
                SharedSettingsInfoRow { theme: screen.theme; label: "Email"; value: screen.userEmail }
                SharedSettingsInfoRow { theme: screen.theme; label: "iCloud"; value: screen.iCloudStatus }
                SharedSettingsActionRow { theme: screen.theme; text: "Sign out"; onClicked: screen.signOut() }
            }

            SharedSettingsSectionCard {
                theme: screen.theme
                title: "Transcription"
                width: page.width

                SharedSettingsInfoRow {
                    theme: screen.theme
                    label: "Quality"
                    value: (screen.tier.label ?? "") + " (auto-detected)"
                }
                SharedSettingsPickerRow {
                    theme: screen.theme
                    icon: "globe"
                    label: "Language"
                    options: OnboardingOptions.transcriptionLanguages()
                    textRole: "displayName"
                    selection: screen.transcriptionLanguage
                    onPicked: raw => screen.transcriptionLanguagePicked(raw)
                }
                SharedSettingsCaptionRow {
                    theme: screen.theme
                    caption: OnboardingOptions.transcriptionCaption(screen.transcriptionTier, screen.transcriptionLanguage)
                }
            }

            SharedSettingsSectionCard {
                theme: screen.theme
                title: "AI Summaries"
                width: page.width

                SharedSettingsInfoRow {
                    theme: screen.theme
                    label: "Model"
                    value: screen.summaryModel.isLocal ? screen.selectedLocalModelName
                                                       : (screen.summaryModel.provider ?? "") + " " + (screen.summaryModel.displayName ?? "")
                }
                SharedSettingsCaptionRow {
                    theme: screen.theme
                    caption: (screen.summaryModel.errorRateLabel ?? "") + screen.separator + (screen.summaryModel.speedLabel ?? "")
                }
                SharedSettingsToggleRow {
                    theme: screen.theme
                    title: "Tone matching for follow-up emails"
                    subtitle: "Reads your last 50 sent emails on-device to match your style."
                    isOn: screen.toneMatchingEnabled
                    onFlipped: on => screen.toggleToneMatching(on)
                }
            }

            SharedSettingsSectionCard {
                theme: screen.theme
                title: "API Keys"
                width: page.width

                SharedSettingsInfoRow {
                    theme: screen.theme
                    label: "Anthropic (Claude)"
                    value: screen.hasAnthropicKey ? "Configured" : "Not set"
                    actionTitle: screen.hasAnthropicKey ? "Change\u2026" : "Add key\u2026"
                    onActionTriggered: screen.setupAnthropicKey()
                }
                SharedSettingsCaptionRow {
                    theme: screen.theme
                    caption: "Required for Claude Haiku, Sonnet, and Opus cloud models."
                }
                SharedSettingsInfoRow {
                    theme: screen.theme
                    label: "OpenAI (ChatGPT)"
                    value: screen.hasOpenAIKey ? "Configured" : "Not set"
                    actionTitle: screen.hasOpenAIKey ? "Change\u2026" : "Add key\u2026"
                    onActionTriggered: screen.setupOpenAIKey()
                }
                SharedSettingsCaptionRow {
                    theme: screen.theme
                    caption: "Required for GPT-4o and GPT-4o Mini cloud models."
                }
            }

            SharedSettingsSectionCard {
                theme: screen.theme
                title: "Recording"
                width: page.width

                SharedSettingsPickerRow {
                    theme: screen.theme
                    icon: "record.circle"
                    label: "Mode"
                    options: OnboardingOptions.recordingModes()
                    textRole: "title"
                    selection: screen.recordingMode
                    onPicked: raw => screen.recordingModePicked(raw)
                }
                SharedSettingsCaptionRow {
                    theme: screen.theme
                    // Float WAV at 48 kHz comes to about 0.7 GB an hour mono, 1.4 GB stereo.
                    caption: screen.recordingMode === "transcribeOnly"
                             ? "Audio is deleted after transcription. Only text is kept."
                             : "Audio files are kept alongside transcripts (\u22481 GB/hr)."
                }
                SharedSettingsToggleRow {
                    theme: screen.theme
                    title: "Play \u201cthis call is being recorded\u201d notice"
                    subtitle: "Off by default. Required in some U.S. states (CA, FL, IL, MA, MD, MT, NV, NH, PA, WA)."
                    isOn: screen.recordingDisclosure
                    onFlipped: on => screen.toggleDisclosure(on)
                }
            }

            SharedSettingsSectionCard {
                theme: screen.theme
                title: "Storage"
                width: page.width

                SharedSettingsInfoRow {
                    theme: screen.theme
                    label: "Location"
                    value: screen.storagePath
                    actionTitle: "Change\u2026"
                    onActionTriggered: screen.changeStorage()
                }
            }

            SharedSettingsSectionCard {
                theme: screen.theme
                title: "Data & Privacy"
                width: page.width

                SharedSettingsActionRow { theme: screen.theme; text: "Export all data\u2026"; onClicked: screen.exportAll() }
                SharedSettingsActionRow { theme: screen.theme; text: "Delete all data\u2026"; onClicked: screen.deleteAll() }
                SharedSettingsActionRow { theme: screen.theme; text: "Restart onboarding\u2026"; onClicked: screen.restartOnboarding() }
            }
        }
    }
}
