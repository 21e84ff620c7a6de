pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The foot of the detail sheet. For the cloud model: the key entry while no
// key is stored, else "Use Claude for Vondrel" (or the status of the active
// model) and the key line. For a local model: the memory warning when it
// does not fit, then one row that follows the download state, under why the
// last download failed when it did. Each control
// fires its own signal; the key field's text lives here, so it starts empty
// with every sheet.
ColumnLayout {
    id: area

    required property VondrelTheme theme
    required property var model
    property string downloadState: "notDownloaded"
    property real progress: 0
    property bool fitsInRAM: true
    property bool hasAPIKey: false
    property int totalRAMGB: 0
    // Why the model's last download failed; empty when none did.
    property string failure: ""
    // The key field's text, as typed.
    property string apiKeyInput: ""

    signal downloadRequested()
    signal cancelRequested()
    signal activateRequested()
    signal deleteRequested()
    signal useClaudeRequested()
    signal saveRequested(string key)

    function focusKeyField() {
        keyField.forceActiveFocus()
    }
    readonly property string cloudPanel: ModelHubRules.cloudPanel(hasAPIKey, downloadState)

    objectName: "modelActionArea"
    spacing: 12

    // ---- The cloud model ----

    HubActionButton {
        objectName: "useClaudeForVondrelButton"
        visible: area.model.isCloudModel && area.cloudPanel === "useClaude"
        Layout.fillWidth: true
        topPadding: 10
        bottomPadding: 10
        radius: 12
        spacing: 6
        fontSize: 13
        symbolSize: 13
        text: "Use Claude for Vondrel"
        symbol: "bolt.fill"
        tint: VondrelColors.lavender
        onClicked: area.useClaudeRequested()
    }
    ActiveStatusLine {
        objectName: "claudeActiveStatus"
        visible: area.model.isCloudModel && area.cloudPanel === "activeStatus"
        Layout.fillWidth: true
        text: "Active — Claude is powering Vondrel"
    }
    Row {
        objectName: "keyConfiguredLine"
        visible: area.model.isCloudModel && area.cloudPanel !== "keyEntry"
        Layout.alignment: Qt.AlignHCenter
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: "key.fill"
            color: VondrelColors.mint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "API key configured"
            font: VondrelFonts.sans(11, Font.Normal, 1)
            color: area.theme.textTertiary
        }
    }
    Rectangle {
        objectName: "keyEntryPanel"
        visible: area.model.isCloudModel && area.cloudPanel === "keyEntry"
        Layout.fillWidth: true
        implicitHeight: keyColumn.implicitHeight + 28
        radius: 12
        color: VondrelColors.withOpacity(VondrelColors.lavender, 0.04)
        border.width: 1
        border.color: VondrelColors.withOpacity(VondrelColors.lavender, 0.12)
        ColumnLayout {
            id: keyColumn
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SymbolIcon {
                    Layout.preferredWidth: 13
                    Layout.preferredHeight: 13
                    name: "key.fill"
                    color: VondrelColors.lavender
                }
                Text {
                    Layout.fillWidth: true
                    text: "Enter your Anthropic API key to use Claude"
                    font: VondrelFonts.sans(12, Font.Normal, 1)
                    color: area.theme.textSecondary
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    id: keyField
                    objectName: "detailKeyField"
                    Layout.fillWidth: true
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhHiddenText | Qt.ImhNoPredictiveText
                    placeholderText: "sk-ant-..."
                    placeholderTextColor: area.theme.textTertiary
                    color: area.theme.text
                    font: VondrelFonts.mono(12, 1)
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 8
                    bottomPadding: 8
                    text: area.apiKeyInput
                    onTextEdited: area.apiKeyInput = text
                    Accessible.name: "Anthropic API key"
                    // The field has no submit action: Return stores nothing.
                    Keys.onReturnPressed: event => event.accepted = true
                    Keys.onEnterPressed: event => event.accepted = true
                    background: Rectangle {
                        radius: 10
                        color: area.theme.surfaceAlt
                        border.width: 1
                        border.color: area.theme.hairline
                    }
                }
                HubActionButton {
                    id: saveButton
                    objectName: "detailSaveKeyButton"
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 8
                    bottomPadding: 8
                    fontSize: 12
                    text: "Save"
                    enabled: ModelHubRules.canSaveKey(area.apiKeyInput)
                    tint: enabled ? VondrelColors.lavender : area.theme.textTertiary
                    onClicked: {
                        area.saveRequested(area.apiKeyInput)
                        area.apiKeyInput = ""
                    }
                }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Get your key at console.anthropic.com → API Keys"
                font: VondrelFonts.sans(10, Font.Normal, 1)
                color: area.theme.textTertiary
            }
        }
    }

    // ---- A local model ----

    Rectangle {
        objectName: "memoryWarning"
        visible: !area.model.isCloudModel && !area.fitsInRAM
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: warningRow.implicitWidth + 24
        implicitHeight: warningRow.implicitHeight + 24
        radius: 12
        color: VondrelColors.withOpacity(VondrelColors.lightAccent2, 0.06)
        border.width: 1
        border.color: VondrelColors.withOpacity(VondrelColors.lightAccent2, 0.15)
        Row {
            id: warningRow
            anchors.centerIn: parent
            spacing: 8
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: "exclamationmark.triangle.fill"
                color: VondrelColors.lightAccent2
            }
            Text {
                objectName: "memoryWarningText"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "This model requires " + area.model.ramRequiredGB + " GB of RAM. Your computer has "
                      + area.totalRAMGB + " GB."
                font: VondrelFonts.sans(12, Font.Normal, 1)
                color: area.theme.textSecondary
            }
        }
    }

    Text {
        objectName: "detailFailure"
        visible: !area.model.isCloudModel && area.downloadState === "notDownloaded" && area.failure !== ""
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: area.failure
        font: VondrelFonts.sans(12, Font.Normal, 1)
        color: area.theme.textSecondary
    }

    HubActionButton {
        objectName: "detailDownloadButton"
        visible: !area.model.isCloudModel && area.downloadState === "notDownloaded"
        Layout.fillWidth: true
        topPadding: 10
        bottomPadding: 10
        radius: 12
        spacing: 6
        fontSize: 13
        symbolSize: 13
        text: ModelHubRules.downloadButtonText(area.model.downloadSizeGB)
        symbol: "arrow.down.circle.fill"
        // Grey when the model does not fit, yet still enabled.
        tint: area.fitsInRAM ? VondrelColors.lightAccent : area.theme.textTertiary
        onClicked: area.downloadRequested()
    }

    ColumnLayout {
        objectName: "detailProgress"
        visible: !area.model.isCloudModel && area.downloadState === "downloading"
        Layout.fillWidth: true
        spacing: 6
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 4
            radius: 2
            color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.15)
            Rectangle {
                objectName: "detailProgressFill"
                width: parent.width * ModelHubRules.barFraction(area.progress)
                height: parent.height
                radius: 2
                color: VondrelColors.lightAccent
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: "Downloading…"
                font: VondrelFonts.sans(11, Font.Normal, 1)
                color: area.theme.textSecondary
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "detailPercent"
                textFormat: Text.PlainText
                text: ModelHubRules.percentText(area.progress)
                font: VondrelFonts.mono(11, 1)
                color: area.theme.textSecondary
            }
            HubActionButton {
                objectName: "detailCancelButton"
                look: "bare"
                text: "Cancel"
                fontWeight: Font.Medium
                foreground: area.theme.textTertiary
                onClicked: area.cancelRequested()
            }
        }
    }

    Rectangle {
        objectName: "detailLoading"
        visible: !area.model.isCloudModel && area.downloadState === "loading"
        Layout.fillWidth: true
        implicitHeight: loadingRow.implicitHeight + 20
        radius: 12
        color: VondrelColors.withOpacity(VondrelColors.lightAccent2, 0.06)
        border.width: 1
        border.color: VondrelColors.withOpacity(VondrelColors.lightAccent2, 0.15)
        Row {
            id: loadingRow
            anchors.centerIn: parent
            spacing: 8
            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                color: VondrelColors.lightAccent2
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Loading model into memory…"
                font: VondrelFonts.sans(13, Font.Normal, 1)
                color: VondrelColors.lightAccent2
            }
        }
    }

    RowLayout {
        objectName: "detailDownloadedRow"
        visible: !area.model.isCloudModel && area.downloadState === "downloaded"
        Layout.fillWidth: true
        spacing: 12
        HubActionButton {
            objectName: "detailActivateButton"
            Layout.fillWidth: true
            topPadding: 10
            bottomPadding: 10
            radius: 12
            spacing: 6
            fontSize: 13
            symbolSize: 13
            text: "Activate for Vondrel"
            symbol: "power"
            onClicked: area.activateRequested()
        }
        HubActionButton {
            objectName: "detailDeleteButton"
            look: "bare"
            text: "Delete"
            fontSize: 12
            fontWeight: Font.Medium
            foreground: VondrelColors.accent
            onClicked: area.deleteRequested()
        }
    }

    ActiveStatusLine {
        objectName: "localActiveStatus"
        visible: !area.model.isCloudModel && area.downloadState === "active"
        Layout.fillWidth: true
        text: "Active — this model is powering Vondrel"
    }

    component ActiveStatusLine: Rectangle {
        id: line
        property string text
        implicitHeight: statusRow.implicitHeight + 20
        radius: 12
        color: VondrelColors.withOpacity(VondrelColors.mint, 0.08)
        border.width: 1
        border.color: VondrelColors.withOpacity(VondrelColors.mint, 0.2)
        Row {
            id: statusRow
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: "checkmark.circle.fill"
                color: VondrelColors.mint
            }
            Text {
                objectName: "statusLineText"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: line.text
                font: VondrelFonts.sans(13, Font.DemiBold, 1)
                color: VondrelColors.mint
            }
        }
    }
}
