pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The audit screen of the program's own network traffic: the title row with
// today's summary and the export, the offline switch, the category chips,
// and the logged requests newest first (each opens into its detail).
Rectangle {
    id: view

    // The application's NetworkActivityStore.
    property NetworkActivityStore store: null
    property bool isOfflineMode: false
    // Called without arguments by the switch; null hides the offline card.
    property var toggleOfflineModeHandler: null
    // Save panel; see NetworkLogSaveChooser.
    property var fileChooser: defaultChooser
    property bool isDark: false

    property string expandedEntryID: ""
    property string exportError: ""

    readonly property bool hasAnomalies: store ? store.hasAnomalies : false
    readonly property int todayRequestCount: store ? store.todayRequestCount : 0
    readonly property color accent: VondrelColors.accent
    readonly property color mint: VondrelColors.mint

    color: viewTheme.background

    VondrelTheme { id: viewTheme; scheme: view.isDark ? VondrelTheme.Dark : VondrelTheme.Light }
    NetworkActivityScreen { id: screen; store: view.store }
    NetworkLogSaveChooser { id: defaultChooser }

    Component.onCompleted: {
        // A count made yesterday is not today's.
        if (store)
            store.refreshIfDayChanged()
        screen.reload()
    }

    function selectCategory(raw) { screen.selectedCategory = raw }
    function toggleExpanded(id) { expandedEntryID = expandedEntryID === id ? "" : id }
    function statusColor(status, failure) {
        const role = NetworkActivityRules.statusColorRole(status, failure || "")
        return role === "mint" ? mint : role === "accent" ? accent : viewTheme.textTertiary
    }
    function exportLog() {
        if (!screen.prepareExport())
            return
        fileChooser.choose("vondrel-network-log.json", function(url) {
            if (!url || url.toString() === "")
                return
            const error = screen.writePreparedExport(url)
            if (error !== "")
                view.exportError = error
        })
    }

    Column {
        id: header
        width: parent.width
        spacing: 0

        Row {
            objectName: "titleRow"
            x: 24
            width: parent.width - 48
            height: titleColumn.height + 16
            spacing: 10
            SymbolIcon {
                objectName: "titleIcon"
                name: NetworkActivityRules.titleIcon(view.isOfflineMode, view.hasAnomalies)
                color: view.hasAnomalies ? view.accent : view.mint
                width: 22; height: 22
            }
            Column {
                id: titleColumn
                spacing: 2
                width: parent.width - 22 - 22 - 20
                Text {
                    text: "Network Activity"
                    font: VondrelFonts.serifItalic(24, 1)
                    color: viewTheme.text
                }
                Text {
                    objectName: "headerSubtitle"
                    textFormat: Text.PlainText
                    text: NetworkActivityRules.headerSubtitle(view.isOfflineMode, view.todayRequestCount, screen.isAvailable)
                    font: VondrelFonts.sans(12, Font.Normal, 1)
                    color: viewTheme.textSecondary
                }
            }
            AbstractButton {
                objectName: "exportButton"
                width: 22; height: 22
                enabled: screen.entries.count > 0
                opacity: enabled ? 1 : 0.4
                ToolTip.visible: hovered
                ToolTip.text: "Export log as JSON for audit"
                contentItem: SymbolIcon { name: "square.and.arrow.up"; color: viewTheme.textTertiary }
                onClicked: view.exportLog()
            }
        }

        Item {
            id: offlineCard
            objectName: "offlineCard"
            visible: view.toggleOfflineModeHandler !== null && view.toggleOfflineModeHandler !== undefined
            width: parent.width
            height: visible ? card.height + 14 : 0
            readonly property color tint: view.isOfflineMode ? view.accent : view.mint
            Rectangle {
                id: card
                x: 24
                width: parent.width - 48
                height: cardRow.implicitHeight + 28
                radius: 10
                color: Qt.rgba(offlineCard.tint.r, offlineCard.tint.g, offlineCard.tint.b, 0.06)
                border.width: 1
                border.color: Qt.rgba(offlineCard.tint.r, offlineCard.tint.g, offlineCard.tint.b, view.isOfflineMode ? 0.2 : 0.15)
                Row {
                    id: cardRow
                    x: 20; y: 14
                    width: parent.width - 40
                    spacing: 14
                    Item {
                        width: 28; height: 20
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: view.isOfflineMode ? "wifi.slash" : "wifi"
                            color: offlineCard.tint
                            width: 20; height: 20
                        }
                    }
                    Column {
                        spacing: 2
                        width: parent.width - 28 - networkSwitch.width - 28
                        Text {
                            objectName: "offlineTitle"
                            text: view.isOfflineMode ? "Network Disabled" : "Network Enabled"
                            font: VondrelFonts.sans(14, Font.DemiBold, 1)
                            color: viewTheme.text
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: view.isOfflineMode ? "All outbound requests blocked. Vondrel is fully offline."
                                                     : "Vondrel may connect to cloud APIs when configured."
                            font: VondrelFonts.sans(11, Font.Normal, 1)
                            color: viewTheme.textTertiary
                        }
                    }
                    Switch {
                        id: networkSwitch
                        objectName: "offlineSwitch"
                        // On while the network is enabled; only the caller moves it.
                        checked: !view.isOfflineMode
                        onToggled: {
                            checked = Qt.binding(function() { return !view.isOfflineMode })
                            view.toggleOfflineModeHandler()
                        }
                    }
                }
            }
        }

        ListView {
            id: chipRow
            objectName: "filterChips"
            x: 24
            width: parent.width - 48
            height: 24
            orientation: ListView.Horizontal
            spacing: 6
            interactive: contentWidth > width
            model: screen.chips
            delegate: AbstractButton {
                id: chip
                required property var modelData
                objectName: "chip:" + (chip.modelData.raw === "" ? "all" : chip.modelData.raw)
                readonly property bool isSelected: screen.selectedCategory === chip.modelData.raw
                readonly property int count: chip.modelData.count
                height: 22
                leftPadding: 10
                rightPadding: 10
                width: chipLabel.implicitWidth + 20
                onClicked: view.selectCategory(chip.modelData.raw)
                // A change of filter eases out over 0.15 s.
                background: Rectangle {
                    objectName: "chipBackground"
                    radius: height / 2
                    color: chip.isSelected ? view.accent : viewTheme.surfaceAlt
                    Behavior on color { FilterEaseOut { } }
                }
                // The content is made at once, which is wanted here.
                contentItem: Row { // qmllint disable deferred-property-id
                    id: chipLabel
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: chip.modelData.label
                        font: VondrelFonts.sans(10, Font.Medium, 1)
                        color: chip.isSelected ? viewTheme.background : viewTheme.textSecondary
                        Behavior on color { FilterEaseOut { } }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: chip.count
                        font: VondrelFonts.mono(9, 1)
                        color: chip.isSelected ? Qt.rgba(viewTheme.background.r, viewTheme.background.g, viewTheme.background.b, 0.7) : viewTheme.textTertiary
                        Behavior on color { FilterEaseOut { } }
                    }
                }
            }
        }
        Item { width: 1; height: 12 }
        Rectangle { width: parent.width; height: 1; color: viewTheme.hairline }
    }

    ListView {
        id: list
        objectName: "entryList"
        visible: screen.entries.count > 0
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        topMargin: 8; bottomMargin: 8
        spacing: 1
        clip: true
        model: screen.entries
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: NetworkLogEntryRow {
            required property var item
            entry: item
            width: ListView.view.width
            theme: viewTheme
            expanded: view.expandedEntryID === item.id
            accent: view.accent
            statusColor: view.statusColor(item.responseStatus, item.failure)
            onClicked: view.toggleExpanded(item.id)
        }
    }

    // The explanation centred in the space above the how-it-works card, which
    // sits at the bottom of the screen.
    ColumnLayout {
        id: emptyState
        objectName: "emptyState"
        visible: screen.entries.count === 0
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        spacing: 16
        Item { Layout.fillHeight: true }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 80; implicitHeight: 80; radius: 40
            color: Qt.rgba(view.mint.r, view.mint.g, view.mint.b, 0.08)
            SymbolIcon { anchors.centerIn: parent; width: 32; height: 32; name: "checkmark.shield.fill"; color: view.mint }
        }
        Column {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No network activity"
                font: VondrelFonts.sans(16, Font.DemiBold, 1)
                color: viewTheme.text
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1.15
                text: "All transcription and AI processing\nhappens on your device."
                font: VondrelFonts.sans(13, Font.Normal, 1)
                color: viewTheme.textSecondary
            }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            text: "Open the network log. It\u2019s empty.\nThat\u2019s the point."
            font: VondrelFonts.serifItalic(12, 1)
            color: viewTheme.textTertiary
        }
        Item { Layout.fillHeight: true }
        Rectangle {
            objectName: "howItWorksCard"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 24
            implicitHeight: howItWorks.implicitHeight + 32
            radius: 10
            color: viewTheme.surfaceAlt
            border.width: 1
            border.color: viewTheme.hairline
            Column {
                id: howItWorks
                objectName: "howItWorks"
                x: 16; y: 16
                width: parent.width - 32
                spacing: 10
                Text {
                    text: "HOW THIS WORKS"
                    font: VondrelFonts.tracked(VondrelFonts.mono(9, 1), 0.6)
                    color: viewTheme.textTertiary
                }
                Column {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        objectName: "howItWorksRows"
                        model: [
                            { icon: "eye", text: "Every outbound network request Vondrel makes is logged here in real time." },
                            { icon: "lock.shield", text: "Requests are categorized: model downloads, API calls, analytics, and unknown hosts." },
                            { icon: "exclamationmark.triangle", text: "Unknown hosts are flagged as anomalies so you can audit them." },
                            { icon: "airplane", text: "Toggle Offline mode to block all network access. Vondrel works fully on-device." },
                            { icon: "square.and.arrow.up", text: "Export the full log as JSON for your records or compliance audits." }
                        ]
                        delegate: Row {
                            id: howRow
                            required property var modelData
                            width: parent.width
                            spacing: 10
                            Item {
                                width: 16; height: 14
                                SymbolIcon { anchors.centerIn: parent; name: howRow.modelData.icon; color: view.accent; width: 11; height: 11 }
                            }
                            Text {
                                width: parent.width - 26
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                text: howRow.modelData.text
                                font: VondrelFonts.sans(12, Font.Normal, 1)
                                color: viewTheme.textSecondary
                            }
                        }
                    }
                }
            }
        }
    }

    AlertDialog {
        id: exportAlert
        objectName: "exportAlert"
        theme: viewTheme
        title: qsTr("Export failed")
        message: view.exportError
        shown: view.exportError !== ""
        onAcceptChosen: view.exportError = ""
        onDismissed: view.exportError = ""
    }

    component FilterEaseOut: ColorAnimation {
        duration: 150
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
}
