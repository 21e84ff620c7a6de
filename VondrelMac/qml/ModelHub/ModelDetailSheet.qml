pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// Everything the catalogue holds about one model, in a modal sheet of
// 560 × 620: name, maker, licence and quantisation, description, tags, four
// specifications, seven ratings, the measured speeds, and at the foot the
// action area: the cloud model's key entry or switch, or a local model's
// memory warning and download, cancel, activate and delete. "Done" and
// Escape close it; only "Use Claude for Vondrel" closes it besides.
ModalSheet {
    id: sheet

    required property LocalModelManager manager
    // The catalogue row shown (LocalModelManager's form); null for none.
    property var model: null
    property bool hasAPIKey: false
    property var saveAPIKeyHandler: null
    property var activateClaudeHandler: null

    // The row stays while the sheet closes, after the host has let it go.
    property var shownModel: null
    onModelChanged: if (model) shownModel = model

    function dismiss() {
        close()
    }

    sheetWidth: 560
    sheetHeight: 620

    // Opened by a card's Add API Key: the key field, in view and focused.
    property bool keyFieldFirst: false

    // Each opening starts at the top with an empty key field.
    onAboutToShow: {
        actions.apiKeyInput = ""
        scroller.contentY = 0
    }
    onOpened: {
        if (!keyFieldFirst)
            return
        keyFieldFirst = false
        scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height)
        actions.focusKeyField()
    }

    // The page: the shown row, or an empty one before the first.
    FocusScope {
        id: page

        readonly property var model: sheet.shownModel ?? {
            id: "", name: "", provider: "", providerIcon: "", parameterCount: "", quantization: "", license: "",
            description: "", releaseDate: "", downloadSizeGB: 0, ramRequiredGB: 0, isCloudModel: false, tags: [],
            capabilities: { summarization: 0, emailDrafting: 0, actionItems: 0, generalChat: 0, reasoning: 0, multilingual: 0,
                            speed: 0 },
            benchmarks: { contextWindow: 0 }
        }
        readonly property VondrelTheme theme: sheet.theme
        readonly property var hardware: sheet.manager.hardwareInfo
        readonly property var stateEntry: sheet.manager.downloadStates[model.id] ?? { kind: "notDownloaded", progress: 0 }
        readonly property string downloadState: stateEntry.kind
        readonly property bool fitsInRAM: ModelHubRules.fitsInRAM(model.isCloudModel, model.ramRequiredGB,
                                                                   page.hardware.totalRAMGB)
        readonly property bool hasPerformance: present(model.benchmarks.tokensPerSecM1)
                                               || present(model.benchmarks.tokensPerSecM1Pro)

        function present(value: var): bool {
            return value !== undefined && value !== null
        }
        // The speed cards whose figures are present: figure key and chip label.
        function speedCards(): var {
            const all = [["tokensPerSecM1", "M1 / M2"], ["tokensPerSecM1Pro", "M1–M2 Pro"], ["tokensPerSecM3Pro", "M3–M4 Pro+"]]
            const cards = []
            for (const entry of all) {
                if (present(model.benchmarks[entry[0]]))
                    cards[cards.length] = entry
            }
            return cards
        }

        objectName: "detailContent"
        anchors.fill: parent
        focus: true

        // Header.
        Item {
            id: header
            width: parent.width
            height: titleBlock.implicitHeight + 48
            Column {
                id: titleBlock
                x: 24
                y: 24
                width: parent.width - 48 - doneButton.width - 12
                spacing: 4
                Row {
                    spacing: 8
                    Text {
                        objectName: "detailName"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.model.name
                        textFormat: Text.PlainText
                        font: VondrelFonts.serifItalic(22, 1)
                        color: page.theme.text
                        Accessible.role: Accessible.Heading
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: badgeText.implicitWidth + 16
                        height: badgeText.implicitHeight + 6
                        radius: 4
                        color: page.theme.card
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: page.model.parameterCount
                            textFormat: Text.PlainText
                            font: VondrelFonts.mono(12, 1)
                            color: page.theme.textTertiary
                        }
                    }
                }
                Row {
                    spacing: 6
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13
                        height: 13
                        name: page.model.providerIcon
                        color: page.theme.textTertiary
                    }
                    Repeater {
                        model: [page.model.provider, "·", page.model.license, "·"]
                        Text {
                            required property string modelData
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData
                            textFormat: Text.PlainText
                            font: VondrelFonts.sans(12, Font.Normal, 1)
                            color: page.theme.textTertiary
                        }
                    }
                    Text {
                        objectName: "detailQuantization"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.model.quantization
                        textFormat: Text.PlainText
                        font: VondrelFonts.mono(11, 1)
                        color: page.theme.textTertiary
                    }
                }
            }
            QuietButton {
                id: doneButton
                objectName: "detailDoneButton"
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                isDark: page.theme.isDark
                text: "Done"
                onClicked: sheet.dismiss()
            }
        }

        Rectangle {
            id: rule
            y: header.height
            width: parent.width
            height: 1
            color: page.theme.hairline
        }

        Flickable {
            id: scroller
            objectName: "detailScroller"
            y: rule.y + 1
            width: parent.width
            height: parent.height - y
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: body
                x: 24
                y: 24
                width: scroller.width - 48
                spacing: 24

                Text {
                    objectName: "detailDescription"
                    Layout.fillWidth: true
                    text: page.model.description
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 21
                    font: VondrelFonts.sans(13.5, Font.Normal, 1)
                    color: page.theme.textSecondary
                }

                Flow {
                    Layout.fillWidth: true
                    visible: page.model.tags.length > 0
                    spacing: 6
                    Repeater {
                        model: page.model.tags
                        ModelTagPill {
                            required property string modelData
                            text: modelData
                            fontSize: 10
                            horizontalPadding: 8
                            verticalPadding: 3
                            radius: 4
                            strokeOpacity: 0.2
                        }
                    }
                }

                SheetHeading { theme: page.theme; text: "SPECIFICATIONS" }

                RowLayout {
                    objectName: "specificationStrip"
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: [
                            page.model.isCloudModel ? ["cloud", "Cloud API", "Type"]
                                : ["arrow.down.circle", ModelHubRules.sizeText(page.model.downloadSizeGB), "Download"],
                            page.model.isCloudModel ? ["bolt", "~1–3s", "Latency"]
                                : ["memorychip", page.model.ramRequiredGB + " GB", "RAM Needed"],
                            ["text.alignleft", ModelHubRules.contextTokensText(page.model.benchmarks.contextWindow), "Context"],
                            ["calendar", page.model.releaseDate, "Released"],
                        ]
                        Rectangle {
                            id: cell
                            required property var modelData
                            objectName: "specificationCell"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: cellColumn.implicitHeight + 24
                            radius: 12
                            color: page.theme.surfaceAlt
                            border.width: 1
                            border.color: page.theme.hairline
                            Column {
                                id: cellColumn
                                anchors.centerIn: parent
                                spacing: 6
                                SymbolIcon {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 16
                                    height: 16
                                    name: cell.modelData[0]
                                    color: VondrelColors.lightAccent
                                }
                                Text {
                                    objectName: "specificationValue"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: cell.modelData[1]
                                    textFormat: Text.PlainText
                                    font: VondrelFonts.sans(13, Font.DemiBold, 1)
                                    color: page.theme.text
                                }
                                Text {
                                    objectName: "specificationLabel"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    textFormat: Text.PlainText
                                    text: cell.modelData[2]
                                    font: VondrelFonts.sans(10, Font.Normal, 1)
                                    color: page.theme.textTertiary
                                }
                            }
                        }
                    }
                }

                SheetHeading { theme: page.theme; text: "CAPABILITIES FOR VONDREL" }

                Rectangle {
                    objectName: "capabilitiesPanel"
                    Layout.fillWidth: true
                    implicitHeight: capabilityRows.implicitHeight + 32
                    radius: 12
                    color: page.theme.surfaceAlt
                    border.width: 1
                    border.color: page.theme.hairline
                    Column {
                        id: capabilityRows
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 8
                        Repeater {
                            model: [
                                ["Summarization", "How well it condenses meeting transcripts", "summarization"],
                                ["Email Drafting", "Quality of follow-up email generation", "emailDrafting"],
                                ["Action Items", "Accuracy of extracting todos and decisions", "actionItems"],
                                ["General Chat", "Conversational ability and helpfulness", "generalChat"],
                                ["Reasoning", "Complex analysis and nuanced understanding", "reasoning"],
                                ["Multilingual", "Non-English language support", "multilingual"],
                                ["Speed", "Inference speed on Apple Silicon", "speed"],
                            ]
                            Item {
                                id: capability
                                required property var modelData
                                readonly property int rating: page.model.capabilities[modelData[2]]
                                objectName: "capabilityRow"
                                width: capabilityRows.width
                                height: Math.max(titles.implicitHeight, 12)
                                Column {
                                    id: titles
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2
                                    Text {
                                        textFormat: Text.PlainText
                                        text: capability.modelData[0]
                                        font: VondrelFonts.sans(12, Font.Medium, 1)
                                        color: page.theme.text
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        text: capability.modelData[1]
                                        font: VondrelFonts.sans(10, Font.Normal, 1)
                                        color: page.theme.textTertiary
                                    }
                                }
                                Row {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 12
                                    RatingMarks {
                                        anchors.verticalCenter: parent.verticalCenter
                                        theme: page.theme
                                        rating: capability.rating
                                        markWidth: 14
                                        markHeight: 8
                                        markRadius: 2
                                        spacing: 3
                                    }
                                    Text {
                                        objectName: "capabilityWord"
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 55
                                        horizontalAlignment: Text.AlignRight
                                        textFormat: Text.PlainText
                                        text: ModelHubRules.ratingWord(capability.rating)
                                        font: VondrelFonts.sans(10, Font.DemiBold, 1)
                                        color: ModelHubRules.ratingColor(capability.rating)
                                    }
                                }
                            }
                        }
                    }
                }

                SheetHeading {
                    objectName: "performanceHeading"
                    visible: page.hasPerformance
                    theme: page.theme
                    text: "PERFORMANCE ON APPLE SILICON"
                }

                RowLayout {
                    objectName: "speedRow"
                    Layout.fillWidth: true
                    visible: page.hasPerformance
                    spacing: 12
                    Repeater {
                        id: speedRowRepeater
                        model: page.speedCards()
                        Rectangle {
                            id: speedCard
                            required property var modelData
                            objectName: "speedCard"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: speedColumn.implicitHeight + 28
                            radius: 12
                            color: page.theme.surfaceAlt
                            border.width: 1
                            border.color: page.theme.hairline
                            Column {
                                id: speedColumn
                                anchors.centerIn: parent
                                spacing: 4
                                Text {
                                    objectName: "speedText"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    textFormat: Text.PlainText
                                    text: ModelHubRules.speedText(page.model.benchmarks[speedCard.modelData[0]])
                                    font: VondrelFonts.mono(14, 1)
                                    color: VondrelColors.lightAccent
                                }
                                Text {
                                    objectName: "speedChip"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    textFormat: Text.PlainText
                                    text: speedCard.modelData[1]
                                    font: VondrelFonts.sans(10, Font.Normal, 1)
                                    color: page.theme.textTertiary
                                }
                            }
                        }
                    }
                }

                ModelActionArea {
                    id: actions
                    Layout.fillWidth: true
                    theme: page.theme
                    model: page.model
                    downloadState: page.downloadState
                    progress: page.stateEntry.progress
                    fitsInRAM: page.fitsInRAM
                    hasAPIKey: sheet.hasAPIKey
                    totalRAMGB: page.hardware.totalRAMGB
                    failure: sheet.manager.downloadFailures[page.model.id] ?? ""
                    onDownloadRequested: sheet.manager.downloadModel(page.model.id)
                    onCancelRequested: sheet.manager.cancelDownload(page.model.id)
                    onActivateRequested: sheet.manager.activateModel(page.model.id)
                    onDeleteRequested: sheet.manager.deleteModel(page.model.id)
                    onUseClaudeRequested: {
                        const handler = sheet.activateClaudeHandler
                        if (handler)
                            handler()
                        sheet.dismiss()
                    }
                    onSaveRequested: key => {
                        const handler = sheet.saveAPIKeyHandler
                        if (handler)
                            handler(key)
                    }
                }
            }
        }
    }
}
