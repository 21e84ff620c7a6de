pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The two models chosen per user (transcription tier and summary model),
// the Anthropic key's state for an Anthropic model, the on-device speaker
// models, and the way to the model hub.
Column {
    id: tab

    // The settings window (LantroveSettingsView): its theme, tint, notice
    // state and actions.
    required property var window
    readonly property VondrelTheme theme: window.theme
    readonly property color tint: window.tint

    readonly property var tiers: OnboardingOptions.transcriptionTiers()
    readonly property var models: OnboardingOptions.summaryModels()
    readonly property var tierOptions: tiers.map(tier => ({ id: tier.id, text: "Whisper " + tier.label }))
    readonly property var modelOptions: models.map(model => ({ id: model.id, text: model.provider + " " + model.displayName }))
    readonly property var summaryModel: OnboardingOptions.summaryModel(AppState.settings.aiSummaryModel)
    readonly property bool servesOpenAI: AppState.ai.keyCardServesOpenAI(AppState.settings.aiSummaryModel)
    readonly property bool showsKeyRow: summaryModel.isAnthropic === true || servesOpenAI
    readonly property bool hasAPIKey: servesOpenAI ? AppState.ai.hasOpenAIKey : AppState.ai.hasAPIKey
    // The key is typed here, under its button.
    property bool keyEntryOpen: false

    function openKeyEntry() {
        AppState.ai.apiKeyInput = ""
        AppState.ai.openaiAPIKeyInput = ""
        keyField.text = ""
        keyEntryOpen = true
        keyField.forceActiveFocus()
    }
    function saveKey() {
        if (AppState.ai.isBlankKey(keyField.text))
            return
        if (servesOpenAI) {
            AppState.ai.openaiAPIKeyInput = keyField.text
            AppState.ai.saveOpenAIKey()
        } else {
            AppState.ai.apiKeyInput = keyField.text
            AppState.ai.saveAPIKey()
        }
        if (hasAPIKey)
            keyEntryOpen = false
    }
    // Opened from the notice's fix of a missing key: the field at once.
    Component.onCompleted: {
        if (AppState.sheets.settingsFocus === "apiKey" && showsKeyRow)
            openKeyEntry()
        AppState.sheets.settingsFocus = ""
    }
    // Both speaker models are the diarizer's: active once they have loaded
    // and made a meeting's speakers, loaded but last standing aside for
    // basic detection (or not used yet), loading again, failed (in this run
    // or the last try of an earlier one), or not loaded yet.
    readonly property string diarizerFailure: AppState.processing.speakerModelsFailure
    readonly property var diarizerStatus: AppState.processing.zerrantDiarizerReady
        ? AppState.processing.speakerModelsHeard
          ? { icon: "checkmark.circle.fill", text: qsTr("Active"), color: VondrelColors.mint }
          : { icon: "checkmark.circle", text: qsTr("Loaded"), color: VondrelColors.mustard }
        : AppState.processing.speakerModelsLoading
          ? { icon: "arrow.down.circle", text: qsTr("Loading…"), color: VondrelColors.mustard }
          : AppState.processing.zerrantDiarizerFailed || diarizerFailure !== ""
            ? { icon: "exclamationmark.triangle.fill", text: qsTr("Failed"), color: VondrelColors.tomato }
            : { icon: "arrow.down.circle", text: qsTr("Loads on first use"), color: VondrelColors.withOpacity(VondrelColors.mustard, 0.6) }

    objectName: "modelsTab"
    spacing: 18

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("Active Models")

        SettingsPickerRow {
            objectName: "tierRow"
            theme: tab.theme
            title: qsTr("Transcription")
            options: tab.tierOptions
            selection: AppState.settings.transcriptionTier
            tint: VondrelColors.tomato
            onPicked: raw => AppState.settings.transcriptionTier = raw
        }
        // For a user who places the model's files by hand.
        Text {
            objectName: "tierPlacement"
            x: 20
            width: parent.width - 40
            bottomPadding: 8
            text: OnboardingOptions.transcriptionPlacement(AppState.settings.transcriptionTier,
                                                           AppState.settings.transcriptionLanguage)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: VondrelFonts.sans(11, Font.Normal)
            color: tab.theme.textTertiary
        }
        SettingsPickerRow {
            objectName: "summaryModelRow"
            theme: tab.theme
            title: qsTr("Summarization")
            options: tab.modelOptions
            selection: AppState.settings.aiSummaryModel
            tint: VondrelColors.violet
            onPicked: raw => AppState.settings.aiSummaryModel = raw
        }
        // What the choice runs on now, or that nothing can.
        Text {
            objectName: "summaryModelRuns"
            x: 20
            width: parent.width - 40
            bottomPadding: 8
            text: AppState.ai.summaryModelRuns
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: VondrelFonts.sans(11, Font.Normal)
            color: AppState.ai.summaryModelRuns.startsWith("Nothing") ? VondrelColors.tomato : tab.theme.textTertiary
        }
        // Where the local engine is looked for, and how Vondrel may install one.
        Text {
            objectName: "localEngineDetails"
            visible: text !== ""
            x: 20
            width: parent.width - 40
            bottomPadding: 8
            text: AppState.ai.localEngineDetails
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: VondrelFonts.sans(11, Font.Normal)
            color: tab.theme.textTertiary
        }
        Item {
            objectName: "keyRow"
            visible: tab.showsKeyRow
            width: parent.width
            height: visible ? keyLine.height + 12 + 8 + (tab.keyEntryOpen ? keyEntry.height + 8 : 0) : 0
            Item {
                id: keyLine
                x: 20
                y: 10
                width: parent.width - 40
                height: keyButton.implicitHeight
                SettingsStatusBadge {
                    objectName: "keyStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    iconSize: 11
                    mono: false
                    icon: tab.hasAPIKey ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                    text: tab.hasAPIKey ? qsTr("API key configured") : qsTr("API key required")
                    color: tab.hasAPIKey ? VondrelColors.mint : VondrelColors.tomato
                }
                AbstractButton {
                    id: keyButton
                    objectName: "keyButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: tab.hasAPIKey ? qsTr("Update key") : qsTr("Add key")
                    implicitWidth: keyCaption.implicitWidth
                    implicitHeight: keyCaption.implicitHeight
                    Accessible.name: text
                    contentItem: Item {}
                    background: Item {}
                    Text {
                        id: keyCaption
                        text: keyButton.text
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(12, Font.Medium, 1)
                        color: VondrelColors.violet
                    }
                    onClicked: tab.openKeyEntry()
                }
            }
            Row {
                id: keyEntry
                objectName: "keyEntry"
                visible: tab.keyEntryOpen
                x: 20
                anchors.top: keyLine.bottom
                anchors.topMargin: 8
                width: parent.width - 40
                spacing: 10
                TextField {
                    id: keyField
                    objectName: "settingsKeyField"
                    width: parent.width - keySave.width - parent.spacing
                    echoMode: TextInput.Password
                    placeholderText: tab.servesOpenAI ? "sk-..." : "sk-ant-..."
                    placeholderTextColor: tab.theme.textTertiary
                    color: tab.theme.text
                    font: VondrelFonts.mono(12)
                    Accessible.name: tab.servesOpenAI ? qsTr("OpenAI API key") : qsTr("Claude API key")
                    onAccepted: tab.saveKey()
                    background: Rectangle {
                        radius: 6
                        color: tab.theme.surfaceAlt
                        border.width: 1
                        border.color: keyField.activeFocus ? VondrelColors.violet : tab.theme.hairline
                    }
                }
                AbstractButton {
                    id: keySave
                    objectName: "settingsKeySave"
                    anchors.verticalCenter: keyField.verticalCenter
                    text: qsTr("Save")
                    enabled: !AppState.ai.isBlankKey(keyField.text)
                    implicitWidth: saveCaption.implicitWidth
                    implicitHeight: saveCaption.implicitHeight
                    Accessible.name: text
                    contentItem: Item {}
                    background: Item {}
                    Text {
                        id: saveCaption
                        text: keySave.text
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(12, Font.Medium, 1)
                        color: keySave.enabled ? VondrelColors.violet : tab.theme.textTertiary
                    }
                    onClicked: tab.saveKey()
                }
            }
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("On-Device")

        Repeater {
            model: [
                // Both come from the diarization pipeline's repository:
                // its segmentation and its speaker embedding.
                { name: qsTr("Speaker Diarization"), version: AppState.processing.speakerModelsRepository },
                { name: qsTr("Speaker Fingerprint"), version: AppState.processing.speakerModelsRepository },
            ]
            delegate: SettingsLabelledRow {
                required property var modelData
                theme: tab.theme
                title: modelData.name
                subtitle: modelData.version
                label.titleSize: 13
                label.subtitleSize: 11
                label.subtitleFace: "mono"
                SettingsStatusBadge {
                    icon: tab.diarizerStatus.icon
                    text: tab.diarizerStatus.text
                    color: tab.diarizerStatus.color
                }
            }
        }
        Item {
            objectName: "speakerModelsFailureRow"
            visible: tab.diarizerFailure !== "" && !AppState.processing.speakerModelsLoading
                && !AppState.processing.zerrantDiarizerReady
            width: parent.width
            height: visible ? Math.max(failureText.implicitHeight, retryButton.implicitHeight) + 20 : 0
            Text {
                id: failureText
                objectName: "speakerModelsFailureText"
                x: 16
                y: 10
                width: parent.width - 32 - retryButton.width - 16
                text: AppState.processing.speakerModelsAdvice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: VondrelFonts.sans(11, Font.Normal)
                color: tab.theme.textSecondary
            }
            AbstractButton {
                id: retryButton
                objectName: "speakerModelsRetryButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 10
                text: qsTr("Retry")
                implicitWidth: retryCaption.implicitWidth
                implicitHeight: retryCaption.implicitHeight
                Accessible.name: text
                contentItem: Item {}
                background: Item {}
                Text {
                    id: retryCaption
                    text: retryButton.text
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(12, Font.Medium, 1)
                    color: VondrelColors.violet
                }
                onClicked: AppState.processing.retrySpeakerModels()
            }
        }
    }

    AbstractButton {
        id: hubButton
        objectName: "openModelHubButton"
        width: parent.width
        implicitHeight: hubLine.implicitHeight + 32
        text: qsTr("Open Model Hub")
        Accessible.name: text
        background: Rectangle {
            radius: 10
            color: tab.theme.card
            border.width: 1.5
            border.color: VondrelColors.withOpacity(VondrelColors.violet, 0.3)
        }
        contentItem: Item {}
        Item {
            anchors.fill: parent
            Row {
                id: hubLine
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    name: "cpu"
                    color: VondrelColors.violet
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        text: hubButton.text
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(14, Font.DemiBold, 1)
                        color: tab.theme.text
                    }
                    Text {
                        text: qsTr("Browse, download, compare all available models")
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(12, Font.Normal, 1)
                        color: tab.theme.textTertiary
                    }
                }
            }
            SymbolIcon {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: "arrow.up.right"
                color: tab.theme.textTertiary
            }
        }
        onClicked: tab.window.closeThenRun("showModelHub")
    }
}
