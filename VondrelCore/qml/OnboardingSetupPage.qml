pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The first-run page that prepares the two on-device models: the computer's
// chip and memory, a row per download, the choice of another summary model
// while it is still coming, and a closing line once both are ready, or what
// Retry and Finish anyway do once the set-up has failed, and why the speaker
// models failed to load when they have. The host runs the
// downloads; the page reads their progress from the flow.
Column {
    id: page

    required property OnboardingFlow flow
    property string recommendedTranscriptionTier
    // Option maps, as onboardingModelOptionMap gives them.
    property var localModels: []
    property string hardwareChipName
    property int hardwareRAMGB: 0
    property string selectedModelID
    property bool showModelOverride: false

    // The user picked a model from the list (also the one already chosen).
    signal modelPicked(string modelID)
    signal modelListToggled()
    // A failed row's Retry.
    signal retry()

    readonly property var tier: OnboardingOptions.transcriptionTier(recommendedTranscriptionTier)
    readonly property var selectedModel: localModels.find(option => option.id === selectedModelID) ?? null
    // Models that leave the computer 6 GB of its memory, and at least those needing 1 GB.
    readonly property var offeredModels: localModels.filter(
        option => option.ramRequiredGB <= Math.max(hardwareRAMGB - 6, 1))
    readonly property color green: VondrelColors.fromHex("8bb587")

    spacing: 16

    Rectangle {
        objectName: "hardwareBadge"
        anchors.horizontalCenter: parent.horizontalCenter
        width: hardwareRow.implicitWidth + 24
        height: hardwareRow.implicitHeight + 12
        radius: height / 2
        color: VondrelColors.lightSurface

        Row {
            id: hardwareRow
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                name: "cpu"
                color: VondrelColors.lightAccent
            }
            Text {
                objectName: "hardwareText"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: page.hardwareChipName + " · " + page.hardwareRAMGB + " GB RAM"
                font: VondrelFonts.mono(11, 1)
                color: VondrelColors.lightTextTertiary
            }
        }
    }

    OnboardingDownloadRow {
        objectName: "transcriptionRow"
        width: page.width
        isReady: page.flow.isTranscriptionDownloaded
        icon: "waveform"
        title: (page.tier.label ?? "") + qsTr(" quality transcription")
        // The size of what is really downloaded here, as the README gives it.
        subtitle: "~" + (page.tier.checkpointDownloadSize ?? "") + qsTr(" download")
        progress: page.flow.transcriptionDownloadProgress
        error: page.flow.transcriptionModelError
        onRetry: page.retry()
    }

    Column {
        width: page.width
        spacing: 4

        OnboardingDownloadRow {
            objectName: "summaryRow"
            width: parent.width
            isReady: page.flow.isAIModelDownloaded
            icon: "sparkles"
            title: page.selectedModel ? page.selectedModel.name : qsTr("AI Summary Model")
            subtitle: (page.selectedModel ? page.selectedModel.downloadSizeLabel : "") + qsTr(" · On-device summaries")
            progress: page.flow.aiModelDownloadProgress
            error: page.flow.aiModelError
            onRetry: page.retry()
        }

        T.Button {
            id: changeModelButton
            objectName: "changeModelButton"
            visible: !page.flow.isAIModelDownloaded
            text: qsTr("Change model…")
            Accessible.name: text
            leftPadding: 4
            topPadding: 2
            bottomPadding: 2
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            onClicked: page.modelListToggled()
            background: null
            contentItem: Row {
                spacing: 4
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    name: page.showModelOverride ? "chevron.down" : "chevron.right"
                    color: VondrelColors.withOpacity(VondrelColors.lightTextTertiary, 0.6)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: changeModelButton.text
                    font: VondrelFonts.sans(10, Font.Normal, 1)
                    color: VondrelColors.withOpacity(VondrelColors.lightTextTertiary, 0.6)
                }
            }
        }

        RevealFromTop {
            objectName: "modelList"
            width: parent.width
            shown: page.showModelOverride && !page.flow.isAIModelDownloaded
            duration: 250

            Column {
                x: 8
                width: parent.width - 16
                spacing: 4

                Repeater {
                    model: page.offeredModels

                    T.AbstractButton {
                        id: option

                        required property var modelData

                        readonly property bool isSelected: modelData.id === page.selectedModelID

                        objectName: "modelOption_" + modelData.id
                        width: parent.width
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.name
                        Accessible.checked: isSelected
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 8
                        bottomPadding: 8
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        onClicked: page.modelPicked(modelData.id)

                        background: Rectangle {
                            radius: 7
                            color: option.isSelected ? VondrelColors.withOpacity(VondrelColors.lightAccent, 0.08)
                                                     : "transparent"
                        }
                        contentItem: Item { // qmllint disable deferred-property-id
                            implicitHeight: Math.max(12, optionName.implicitHeight)

                            Item {
                                id: mark
                                anchors.verticalCenter: parent.verticalCenter
                                width: 12
                                height: 12
                                SymbolIcon {
                                    anchors.fill: parent
                                    visible: option.isSelected
                                    name: "checkmark.circle.fill"
                                    color: VondrelColors.lightAccent
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 1
                                    visible: !option.isSelected
                                    radius: width / 2
                                    color: "transparent"
                                    border.width: 1
                                    border.color: VondrelColors.withOpacity(VondrelColors.lightTextTertiary, 0.4)
                                }
                            }
                            Text {
                                id: optionName
                                anchors.left: mark.right
                                anchors.leftMargin: 8
                                anchors.right: sizes.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                text: option.modelData.name
                                font: VondrelFonts.sans(11, Font.Medium, 1)
                                color: VondrelColors.lightText
                            }
                            Row {
                                id: sizes
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                Text {
                                    textFormat: Text.PlainText
                                    text: option.modelData.downloadSizeLabel
                                    font: VondrelFonts.mono(9, 1)
                                    color: VondrelColors.lightTextTertiary
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: option.modelData.ramRequiredGB + qsTr(" GB RAM")
                                    font: VondrelFonts.mono(9, 1)
                                    color: VondrelColors.withOpacity(VondrelColors.lightTextTertiary, 0.6)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Item {
        width: 1
        height: 8
    }

    Column {
        id: closing
        objectName: "closingMessage"
        readonly property bool shown: page.flow.modelsReady
        width: page.width
        spacing: 8
        visible: opacity > 0
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.95
        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }
        Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }

        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28
            height: 28
            name: "checkmark.circle.fill"
            color: page.green
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("You’re all set")
            font: VondrelFonts.sans(16, Font.DemiBold, 1)
            color: VondrelColors.lightText
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Hit the red record button to capture your first conversation.")
            font: VondrelFonts.sans(12, Font.Normal, 1)
            color: VondrelColors.lightTextTertiary
        }
    }

    // The speaker models load on first use, so they hold up nothing here;
    // once they have failed (a refused download, say), why and what to do.
    Row {
        objectName: "speakerModelsMessage"
        width: page.width
        spacing: 8
        visible: page.flow.speakerModelsAdvice !== ""

        SymbolIcon {
            y: 1
            width: 14
            height: 14
            name: "exclamationmark.triangle.fill"
            color: VondrelColors.lightAccent
        }
        Text {
            objectName: "speakerModelsAdvice"
            width: parent.width - 22
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: page.flow.speakerModelsAdvice
            font: VondrelFonts.sans(12, Font.Normal, 1)
            color: VondrelColors.lightTextSecondary
        }
    }

    // Beside the footer's "Set-up failed": what its two ways on do.
    Row {
        objectName: "setupFailedMessage"
        width: page.width
        spacing: 8
        visible: page.flow.setupFailed && !page.flow.modelsReady

        SymbolIcon {
            y: 1
            width: 14
            height: 14
            name: "exclamationmark.triangle.fill"
            color: VondrelColors.lightAccent
        }
        Text {
            objectName: "setupFailureAdvice"
            width: parent.width - 22
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: page.flow.setupFailureAdvice
            font: VondrelFonts.sans(12, Font.Normal, 1)
            color: VondrelColors.lightTextSecondary
        }
    }
}
