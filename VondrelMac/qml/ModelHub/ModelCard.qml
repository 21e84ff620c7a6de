pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// One catalogue model's tile in the hub: name, size and maker, tags, four
// ratings, its size and memory (or the cloud's two facts), and one action
// that follows the download state. It keeps no state: the hub hands it the
// model, the state and the flags, and each control fires its own signal; a
// click anywhere else fires `tapped`. A download that failed shows why under
// the footer, and Retry in place of Download.
Item {
    id: card

    required property VondrelTheme theme
    // The catalogue row (LocalModelManager's form): the model shown.
    required property var entry
    // The download state's kind and its progress.
    property string downloadState: "notDownloaded"
    property real progress: 0
    property bool isComparing: false
    property bool isSelectedForCompare: false
    property bool fitsInRAM: true
    property bool isHovered: false
    property bool hasAPIKey: false
    // Why the model's last download failed; empty when none did.
    property string failure: ""

    signal tapped()
    signal downloadRequested()
    signal activateRequested()
    signal cancelRequested()
    signal compareToggled()
    signal setupAPIKeyRequested()
    signal hoverReported(bool inside)

    readonly property bool isCloud: entry.isCloudModel
    readonly property string action: ModelHubRules.cardAction(isCloud, downloadState, hasAPIKey, failure !== "")
    readonly property string borderKind: ModelHubRules.cardBorder(isSelectedForCompare, downloadState)

    objectName: "modelCard"
    implicitWidth: 360
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: entry.name

    Rectangle {
        id: frame
        objectName: "cardFrame"
        anchors.fill: parent
        radius: 12
        color: card.isHovered ? card.theme.card : card.theme.surfaceAlt
        border.width: card.borderKind === "plain" ? 1 : 1.5
        border.color: card.borderKind === "compare" ? VondrelColors.withOpacity(VondrelColors.lightAccent3, 0.4)
                    : card.borderKind === "active" ? VondrelColors.withOpacity(VondrelColors.mint, 0.3)
                    : card.theme.hairline
    }

    MouseArea {
        objectName: "cardSurface"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: card.tapped()
        onContainsMouseChanged: card.hoverReported(containsMouse)
    }

    Column {
        id: column
        width: parent.width
        spacing: 0

        // Header: title block, then the check mark or the active badge.
        Item {
            width: parent.width
            height: header.implicitHeight + 24
            Column {
                id: header
                x: 16
                y: 14
                width: parent.width - 32 - trailing.width
                spacing: 4
                Row {
                    spacing: 6
                    Text {
                        objectName: "cardName"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.entry.name
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(16, Font.DemiBold, 1)
                        color: card.theme.text
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parameters.implicitWidth + 12
                        height: parameters.implicitHeight + 4
                        radius: 3
                        color: card.theme.background
                        Text {
                            id: parameters
                            anchors.centerIn: parent
                            text: card.entry.parameterCount
                            textFormat: Text.PlainText
                            font: VondrelFonts.mono(10, 1)
                            color: card.theme.textTertiary
                        }
                    }
                }
                Row {
                    spacing: 4
                    SymbolIcon {
                        objectName: "providerSymbol"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 11
                        height: 11
                        name: card.entry.providerIcon
                        color: card.theme.textTertiary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.entry.provider
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(11, Font.Normal, 1)
                        color: card.theme.textTertiary
                    }
                }
            }
            Item {
                id: trailing
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 14
                width: card.isComparing ? check.width : badge.visible ? badge.implicitWidth : 0
                height: 20

                T.AbstractButton {
                    id: check
                    objectName: "compareCheck"
                    visible: card.isComparing
                    width: 22
                    height: 22
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: "Compare " + card.entry.name
                    Accessible.checked: card.isSelectedForCompare
                    onClicked: card.compareToggled()
                    Keys.onSpacePressed: card.compareToggled()
                    contentItem: SymbolIcon {
                        name: card.isSelectedForCompare ? "checkmark.circle.fill" : "circle"
                        color: card.isSelectedForCompare ? VondrelColors.lightAccent3 : card.theme.textTertiary
                    }
                    VondrelFocusRing { cornerRadius: 11 }
                }

                Row {
                    id: badge
                    objectName: "cardActiveBadge"
                    visible: !card.isComparing && card.downloadState === "active"
                    anchors.right: parent.right
                    spacing: 4
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 5
                        height: 5
                        radius: 2.5
                        color: VondrelColors.mint
                    }
                    Text {
                        text: "Active"
                        font: VondrelFonts.sans(10, Font.DemiBold, 1)
                        color: VondrelColors.mint
                    }
                }
            }
        }

        // Tags, then the memory warning.
        Item {
            width: parent.width
            height: tagRow.implicitHeight + 12
            Row {
                id: tagRow
                x: 16
                spacing: 4
                Repeater {
                    model: card.entry.tags
                    ModelTagPill {
                        required property string modelData
                        text: modelData
                    }
                }
                ModelTagPill {
                    objectName: "needsMoreRAMPill"
                    visible: !card.fitsInRAM
                    text: "Needs more RAM"
                    tint: VondrelColors.accent
                }
            }
        }

        // Four ratings.
        Item {
            width: parent.width
            height: ratings.implicitHeight + 14
            Column {
                id: ratings
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                Repeater {
                    model: [["Summarization", "summarization"], ["Email Drafting", "emailDrafting"],
                            ["Action Items", "actionItems"], ["Speed", "speed"]]
                    Row {
                        id: ratingRow
                        required property var modelData
                        readonly property int rating: card.entry.capabilities[modelData[1]]
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 90
                            horizontalAlignment: Text.AlignRight
                            textFormat: Text.PlainText
                            text: ratingRow.modelData[0]
                            font: VondrelFonts.sans(10.5, Font.Medium, 1)
                            color: card.theme.textTertiary
                        }
                        Item {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 42
                            height: 6
                            RatingMarks {
                                theme: card.theme
                                rating: ratingRow.rating
                                spacing: 3
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 55
                            textFormat: Text.PlainText
                            text: ModelHubRules.ratingWord(ratingRow.rating)
                            font: VondrelFonts.sans(9.5, Font.Medium, 1)
                            color: ModelHubRules.ratingColor(ratingRow.rating)
                        }
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: card.theme.hairline
        }

        // Footer: the facts and the action area.
        Item {
            width: parent.width
            height: Math.max(facts.implicitHeight, actionArea.implicitHeight) + 20
            Row {
                id: facts
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Repeater {
                    model: card.isCloud
                        ? [["cloud", "Cloud", true], ["text.alignleft", "200K context", false]]
                        : [["arrow.down.circle", ModelHubRules.sizeText(card.entry.downloadSizeGB), false],
                           ["memorychip", card.entry.ramRequiredGB + " GB RAM", false]]
                    Row {
                        id: fact
                        required property var modelData
                        readonly property color tint: modelData[2] ? VondrelColors.lavender : card.theme.textTertiary
                        spacing: 3
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 10
                            name: fact.modelData[0]
                            color: fact.tint
                        }
                        Text {
                            objectName: "cardFact"
                            anchors.verticalCenter: parent.verticalCenter
                            text: fact.modelData[1]
                            textFormat: Text.PlainText
                            font: VondrelFonts.mono(10, 1)
                            color: fact.tint
                        }
                    }
                }
            }

            // One of these shows, after the card's action.
            Row {
                id: actionArea
                objectName: "cardActionArea"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter

                HubActionButton {
                    visible: card.action === "addAPIKey"
                    objectName: "addAPIKeyButton"
                    text: "Add API Key"
                    symbol: "key.fill"
                    symbolSize: 10
                    tint: VondrelColors.lavender
                    onClicked: card.setupAPIKeyRequested()
                }
                HubActionButton {
                    visible: card.action === "useClaude"
                    objectName: "useClaudeButton"
                    text: "Use Claude"
                    symbol: "bolt.fill"
                    symbolSize: 10
                    tint: VondrelColors.lavender
                    onClicked: card.activateRequested()
                }
                Row {
                    visible: card.action === "inUse"
                    objectName: "inUseStatus"
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        name: "checkmark.circle.fill"
                        color: VondrelColors.mint
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "In Use"
                        font: VondrelFonts.sans(11, Font.DemiBold, 1)
                        color: VondrelColors.mint
                    }
                }
                Column {
                    visible: card.action === "progress"
                    spacing: 4
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        Rectangle {
                            objectName: "cardProgressTrack"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 60
                            height: 4
                            radius: 2
                            color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.15)
                            Rectangle {
                                objectName: "cardProgressFill"
                                width: parent.width * ModelHubRules.barFraction(card.progress)
                                height: parent.height
                                radius: 2
                                color: VondrelColors.lightAccent
                            }
                        }
                        Text {
                            objectName: "cardPercent"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: ModelHubRules.percentText(card.progress)
                            font: VondrelFonts.mono(10, 1)
                            color: card.theme.textSecondary
                        }
                    }
                    HubActionButton {
                        objectName: "cancelButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        look: "bare"
                        text: "Cancel"
                        fontSize: 9
                        fontWeight: Font.Medium
                        foreground: card.theme.textTertiary
                        onClicked: card.cancelRequested()
                    }
                }
                HubActionButton {
                    visible: card.action === "download"
                    objectName: "downloadButton"
                    text: "Download"
                    symbol: "arrow.down.circle.fill"
                    symbolSize: 12
                    tint: card.fitsInRAM ? VondrelColors.lightAccent : card.theme.textTertiary
                    enabled: card.fitsInRAM
                    onClicked: card.downloadRequested()
                }
                HubActionButton {
                    visible: card.action === "retry"
                    objectName: "retryButton"
                    text: "Retry"
                    symbol: "arrow.triangle.2.circlepath"
                    symbolSize: 11
                    tint: card.fitsInRAM ? VondrelColors.lightAccent : card.theme.textTertiary
                    enabled: card.fitsInRAM
                    onClicked: card.downloadRequested()
                }
                HubActionButton {
                    visible: card.action === "activate"
                    objectName: "activateButton"
                    text: "Activate"
                    symbol: "power"
                    symbolSize: 10
                    look: "outlined"
                    onClicked: card.activateRequested()
                }
                Row {
                    visible: card.action === "loading"
                    objectName: "loadingStatus"
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 6
                    bottomPadding: 6
                    spacing: 6
                    Spinner {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        color: VondrelColors.lightAccent2
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Loading…"
                        font: VondrelFonts.sans(11, Font.Medium, 1)
                        color: VondrelColors.lightAccent2
                    }
                }
            }
        }

        // Why the download failed, whole and wrapped.
        Item {
            visible: card.action === "retry"
            width: parent.width
            height: failureRow.implicitHeight + 12
            Row {
                id: failureRow
                x: 16
                width: parent.width - 32
                spacing: 6
                SymbolIcon {
                    width: 11
                    height: 11
                    y: 2
                    name: "exclamationmark.triangle.fill"
                    color: VondrelColors.accent
                }
                Text {
                    objectName: "cardFailure"
                    width: failureRow.width - 17
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: card.failure
                    font: VondrelFonts.sans(11, Font.Normal, 1)
                    color: card.theme.textSecondary
                }
            }
        }
    }
}
