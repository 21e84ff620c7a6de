pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The model hub: which model is active, this computer's chip, memory and
// free disk, the sort menu, filter chips and compare mode, the comparison
// panel and a grid of model cards; a card opens the model's detail sheet.
// Every model fact and change goes through the manager; the view keeps only
// the open sheet, compare mode and the hovered card. Storing a key and
// switching to the cloud model are the host's: its two handlers.
Flickable {
    id: hub

    required property LocalModelManager manager
    required property VondrelTheme theme
    property bool hasAPIKey: false
    // Takes a key; an empty text asks the host for its key entry.
    property var saveAPIKeyHandler: null
    property var activateClaudeHandler: null

    property string selectedModelID: ""
    property bool showComparison: false
    property string hoveredModelID: ""

    readonly property var catalogItems: manager.catalog.items
    readonly property var hardware: manager.hardwareInfo
    readonly property var downloadStates: manager.downloadStates
    readonly property var comparedIDs: manager.selectedForComparison
    readonly property var activeModel: catalogEntry(manager.activeModelID)
    readonly property var selectedModel: catalogEntry(selectedModelID)
    // The picked models in catalogue order.
    readonly property var comparedModels: catalogItems.filter(m => comparedIDs.indexOf(m.id) >= 0)
    readonly property bool showsComparisonPanel: showComparison && comparedIDs.length >= 2
    readonly property real gridWidth: width - 64

    function catalogEntry(id: string): var {
        if (id === "")
            return null
        return catalogItems.find(m => m.id === id) ?? null
    }
    function stateOf(id: string): var {
        return downloadStates[id] ?? { kind: "notDownloaded", progress: 0 }
    }
    function fits(model: var): bool {
        return ModelHubRules.fitsInRAM(model.isCloudModel, model.ramRequiredGB, hardware.totalRAMGB)
    }
    function saveAPIKey(text: string) {
        const handler = hub.saveAPIKeyHandler
        if (handler)
            handler(text)
    }
    // The key is typed in the model's own sheet, where the button was.
    function openKeyEntry(id: string) {
        sheet.keyFieldFirst = true
        selectedModelID = id
    }
    function activateClaude() {
        const handler = hub.activateClaudeHandler
        if (handler)
            handler()
    }
    function activate(model: var) {
        if (model.isCloudModel)
            activateClaude()
        else
            manager.activateModel(model.id)
    }

    objectName: "modelHubView"
    clip: true
    contentWidth: width
    contentHeight: page.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    Component.onCompleted: manager.refreshHardwareInfo()

    Rectangle {
        width: hub.width
        height: Math.max(hub.height, page.implicitHeight)
        color: hub.theme.background
    }

    Column {
        id: page
        width: hub.width
        spacing: 0

        // Heading.
        Item {
            width: parent.width
            height: heading.implicitHeight + 48
            Column {
                id: heading
                x: 32
                y: 28
                width: parent.width - 64
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(title.implicitHeight, activeBadge.height)
                    Text {
                        id: title
                        objectName: "hubTitle"
                        text: "AI Models"
                        font: VondrelFonts.serifItalic(32, 1)
                        color: hub.theme.text
                        Accessible.role: Accessible.Heading
                    }
                    Rectangle {
                        id: activeBadge
                        objectName: "hubActiveBadge"
                        visible: hub.activeModel !== null
                        anchors.right: parent.right
                        anchors.baseline: title.baseline
                        anchors.baselineOffset: -4
                        width: badgeRow.implicitWidth + 24
                        height: badgeRow.implicitHeight + 10
                        radius: height / 2
                        color: VondrelColors.withOpacity(VondrelColors.mint, 0.08)
                        border.width: 1
                        border.color: VondrelColors.withOpacity(VondrelColors.mint, 0.15)
                        Row {
                            id: badgeRow
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 6
                                height: 6
                                radius: 3
                                color: VondrelColors.mint
                            }
                            Text {
                                objectName: "hubActiveName"
                                anchors.verticalCenter: parent.verticalCenter
                                text: hub.activeModel ? hub.activeModel.name : ""
                                textFormat: Text.PlainText
                                font: VondrelFonts.sans(12, Font.Medium, 1)
                                color: hub.theme.textSecondary
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "ACTIVE"
                                font: VondrelFonts.tracked(VondrelFonts.sans(10, Font.DemiBold, 1), 0.5)
                                color: VondrelColors.mint
                            }
                        }
                    }
                }
                Text {
                    width: parent.width
                    text: "Run models on this computer for complete privacy, or connect to Claude for the highest quality results. Your choice."
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 19
                    font: VondrelFonts.sans(13, Font.Normal, 1)
                    color: hub.theme.textSecondary
                }
            }
        }

        // Hardware strip.
        Rectangle {
            objectName: "hardwareStrip"
            width: parent.width
            height: strip.implicitHeight + 28
            color: hub.theme.surfaceAlt
            Rectangle { width: parent.width; height: 1; color: hub.theme.hairline }
            Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: hub.theme.hairline }
            Row {
                id: strip
                x: 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 24
                Repeater {
                    model: [
                        ["cpu", "Chip", hub.hardware.chipName],
                        ["memorychip", "Memory", hub.hardware.totalRAMGB + " GB"],
                        ["internaldrive", "Free Disk", hub.hardware.availableDiskGB + " GB"],
                        ["arrow.down.circle", "Max Model", "≤ " + ModelHubRules.maxModelGB(hub.hardware.totalRAMGB) + " GB RAM"],
                    ]
                    Row {
                        id: item
                        required property var modelData
                        required property int index
                        spacing: 24
                        Rectangle {
                            visible: item.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: 1
                            height: 28
                            color: hub.theme.hairline
                        }
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 14
                                height: 14
                                name: item.modelData[0]
                                color: VondrelColors.lightAccent
                            }
                            Column {
                                spacing: 1
                                Text {
                                    textFormat: Text.PlainText
                                    text: item.modelData[1].toUpperCase()
                                    font: VondrelFonts.tracked(VondrelFonts.sans(10, Font.Medium, 1), 0.3)
                                    color: hub.theme.textTertiary
                                }
                                Text {
                                    objectName: "hardwareValue"
                                    text: item.modelData[2]
                                    textFormat: Text.PlainText
                                    font: VondrelFonts.sans(12, Font.DemiBold, 1)
                                    color: hub.theme.text
                                }
                            }
                        }
                    }
                }
            }
        }

        // Toolbar: sort, filters, compare.
        Item {
            width: parent.width
            height: sortButton.implicitHeight + 24
            HubActionButton {
                id: sortButton
                objectName: "sortButton"
                x: 32
                anchors.verticalCenter: parent.verticalCenter
                look: "bare"
                leftPadding: 10
                rightPadding: 10
                topPadding: 5
                bottomPadding: 5
                text: hub.manager.sortBy
                symbol: "arrow.up.arrow.down"
                symbolSize: 10
                fontWeight: Font.Medium
                foreground: hub.theme.textSecondary
                background: Rectangle {
                    radius: 10
                    color: hub.theme.card
                    border.width: 1
                    border.color: hub.theme.hairline
                }
                onClicked: sortMenu.popup(sortButton, 0, sortButton.height + 4)
                Menu {
                    id: sortMenu
                    objectName: "sortMenu"
                    Repeater {
                        model: ["Recommended", "Smallest First", "Highest Quality", "Fastest", "Newest"]
                        MenuItem {
                            required property string modelData
                            objectName: "sortOption"
                            text: modelData + (hub.manager.sortBy === modelData ? "  ✓" : "")
                            onTriggered: hub.manager.sortBy = modelData
                        }
                    }
                }
            }
            Flickable {
                objectName: "filterChips"
                anchors.left: sortButton.right
                anchors.leftMargin: 12
                anchors.right: compareButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                height: chips.implicitHeight
                contentWidth: chips.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: chips
                    spacing: 6
                    Repeater {
                        model: [["All", ""], ["Recommended", "Recommended"], ["Cloud", "Cloud"], ["Fast", "Fast"],
                                ["Balanced", "Balanced"], ["Powerful", "Powerful"], ["Small", "Small"],
                                ["Multilingual", "Multilingual"]]
                        HubActionButton {
                            id: chip
                            required property var modelData
                            readonly property bool selected: hub.manager.filterTag === modelData[1]
                            objectName: "filterChip"
                            look: "bare"
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 4
                            bottomPadding: 4
                            text: modelData[0]
                            fontWeight: selected ? Font.DemiBold : Font.Medium
                            foreground: selected ? hub.theme.background : hub.theme.textSecondary
                            Accessible.checked: selected
                            background: Rectangle {
                                radius: height / 2
                                color: chip.selected ? VondrelColors.lightAccent3 : hub.theme.card
                            }
                            onClicked: hub.manager.filterTag = modelData[1]
                        }
                    }
                }
            }
            HubActionButton {
                id: compareButton
                objectName: "compareButton"
                anchors.right: parent.right
                anchors.rightMargin: 32
                anchors.verticalCenter: parent.verticalCenter
                look: "bare"
                leftPadding: 10
                rightPadding: 10
                topPadding: 5
                bottomPadding: 5
                text: "Compare" + (hub.comparedIDs.length > 0 ? " (" + hub.comparedIDs.length + ")" : "")
                symbol: "square.on.square"
                symbolSize: 10
                fontWeight: Font.Medium
                foreground: hub.showComparison ? VondrelColors.lightAccent3 : hub.theme.textSecondary
                Accessible.checked: hub.showComparison
                background: Rectangle {
                    radius: 10
                    color: hub.showComparison ? VondrelColors.withOpacity(VondrelColors.lightAccent3, 0.1) : hub.theme.card
                    border.width: 1
                    border.color: hub.showComparison ? VondrelColors.withOpacity(VondrelColors.lightAccent3, 0.3) : hub.theme.hairline
                }
                onClicked: hub.showComparison = !hub.showComparison
            }
        }

        // Comparison panel.
        RevealFromTop {
            objectName: "comparisonPanelSlot"
            width: parent.width
            shown: hub.showsComparisonPanel
            Item {
                width: parent.width
                height: panel.height + 8
                Rectangle {
                    id: panel
                    objectName: "comparisonPanel"
                    x: 32
                    y: 8
                    width: parent.width - 64
                    height: panelColumn.implicitHeight + 40
                    radius: 12
                    color: hub.theme.surfaceAlt
                    border.width: 1
                    border.color: hub.theme.hairline
                    Column {
                        id: panelColumn
                        x: 20
                        y: 20
                        width: parent.width - 40
                        spacing: 16
                        Item {
                            width: parent.width
                            height: clearButton.implicitHeight
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "COMPARISON"
                                font: VondrelFonts.tracked(VondrelFonts.sans(11, Font.DemiBold, 1), 0.6)
                                color: hub.theme.textTertiary
                            }
                            HubActionButton {
                                id: clearButton
                                objectName: "clearComparisonButton"
                                anchors.right: parent.right
                                look: "bare"
                                text: "Clear"
                                fontWeight: Font.Medium
                                foreground: VondrelColors.lightAccent
                                onClicked: hub.manager.clearComparison()
                            }
                        }
                        ComparisonTable {
                            width: parent.width
                            theme: hub.theme
                            models: hub.comparedModels
                        }
                    }
                }
            }
        }

        // The grid.
        Item {
            width: parent.width
            height: grid.height + 40
            Grid {
                id: grid
                objectName: "modelGrid"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                columns: ModelHubRules.gridColumns(hub.gridWidth)
                columnSpacing: 16
                rowSpacing: 16
                Repeater {
                    model: hub.manager.filteredModels
                    ModelCard {
                        id: card
                        required property var item
                        readonly property var stateEntry: hub.stateOf(item.id)
                        width: ModelHubRules.gridColumnWidth(hub.gridWidth)
                        theme: hub.theme
                        entry: item
                        downloadState: stateEntry.kind
                        progress: stateEntry.progress
                        isComparing: hub.showComparison
                        isSelectedForCompare: hub.comparedIDs.indexOf(item.id) >= 0
                        fitsInRAM: hub.fits(item)
                        isHovered: hub.hoveredModelID === item.id
                        hasAPIKey: hub.hasAPIKey
                        failure: hub.manager.downloadFailures[item.id] ?? ""
                        onTapped: hub.selectedModelID = item.id
                        onDownloadRequested: hub.manager.downloadModel(item.id)
                        onActivateRequested: hub.activate(item)
                        onCancelRequested: hub.manager.cancelDownload(item.id)
                        onCompareToggled: hub.manager.toggleComparison(item.id)
                        onSetupAPIKeyRequested: hub.openKeyEntry(item.id)
                        onHoverReported: inside => hub.hoveredModelID = inside ? item.id : ""
                    }
                }
            }
        }
    }

    ModelDetailSheet {
        id: sheet
        objectName: "modelDetailSheet"
        theme: hub.theme
        manager: hub.manager
        model: hub.selectedModel
        hasAPIKey: hub.hasAPIKey
        shown: hub.selectedModel !== null
        saveAPIKeyHandler: text => hub.saveAPIKey(text)
        activateClaudeHandler: () => hub.activateClaude()
        onDismissed: hub.selectedModelID = ""
    }
}
