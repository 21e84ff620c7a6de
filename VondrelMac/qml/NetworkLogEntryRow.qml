pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// One logged request: category icon, host and path, category badge, status
// and time; a click opens the detail (method, bytes, both hashes, what was
// not sent, why a failed request failed, and the warning for a host outside
// the known list).
AbstractButton {
    id: row

    property var entry: ({})
    property VondrelTheme theme
    property bool expanded: false
    property color accent
    property color statusColor

    readonly property bool isAnomaly: entry.isAnomaly === true

    implicitHeight: content.implicitHeight

    background: Rectangle {
        objectName: "rowTint"
        color: row.isAnomaly ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.04) : "transparent"
    }

    // The content is made at once, which is wanted here.
    contentItem: Column { // qmllint disable deferred-property-id
        id: content
        Item {
            width: row.width
            height: summary.implicitHeight + 20
            Row {
                id: summary
                x: 24; y: 10
                width: parent.width - 48
                spacing: 10
                // A square symbol centred in a frame 20 points wide.
                Item {
                    width: 20; height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    SymbolIcon {
                        objectName: "categoryIcon"
                        anchors.centerIn: parent
                        name: row.entry.iconName || ""
                        color: row.isAnomaly ? row.accent : row.theme.textTertiary
                        width: 12; height: 12
                    }
                }
                Column {
                    spacing: 2
                    width: parent.width - 20 - badge.width - status.width - 55 - 40
                    Text {
                        objectName: "host"
                        textFormat: Text.PlainText
                        text: row.entry.host || ""
                        font: VondrelFonts.sans(12, Font.Medium, 1)
                        color: row.isAnomaly ? row.accent : row.theme.text
                    }
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: row.entry.path || ""
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: VondrelFonts.mono(10, 1)
                        color: row.theme.textTertiary
                    }
                }
                Rectangle {
                    id: badge
                    objectName: "categoryBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    width: badgeText.implicitWidth + 12
                    height: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: row.isAnomaly ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.12) : row.theme.card
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: row.entry.categoryName || ""
                        font: VondrelFonts.sans(9, Font.Medium, 1)
                        color: row.isAnomaly ? row.accent : row.theme.textTertiary
                    }
                }
                Text {
                    id: status
                    objectName: "status"
                    // "Failed" is wider than a code.
                    width: Math.max(30, implicitWidth)
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                    text: NetworkActivityRules.statusText(row.entry.responseStatus || 0, row.entry.failure || "")
                    font: VondrelFonts.mono(10, 1)
                    color: row.statusColor
                }
                Text {
                    width: 55
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                    text: row.entry.time || ""
                    font: VondrelFonts.mono(10, 1)
                    color: row.theme.textTertiary
                }
            }
        }

        // Opens and closes in 0.2 s, fading in from the top edge.
        RevealFromTop {
            objectName: "detailReveal"
            shown: row.expanded
            width: row.width

            Column {
                objectName: "detail"
                x: 54
                width: row.width - 108
                spacing: 6
                bottomPadding: 12
                Repeater {
                    model: [
                        { label: "Method", value: row.entry.method || "" },
                        { label: "Bytes sent", value: String(row.entry.bytesSent || 0) },
                        { label: "Body hash", value: NetworkActivityRules.shortHash(row.entry.bodyHash || "") },
                        { label: "Chain hash", value: NetworkActivityRules.shortHash(row.entry.chainHash || ""),
                          help: NetworkActivityRules.chainHashHelp() },
                        { label: "What was NOT sent", value: row.entry.notSent || "" }
                    ].concat(row.entry.failure ? [{ label: "Failure", value: row.entry.failure }] : [])
                    delegate: Row {
                        id: detailRow
                        required property var modelData
                        spacing: 8
                        Text {
                            width: 100
                            horizontalAlignment: Text.AlignRight
                            textFormat: Text.PlainText
                            text: detailRow.modelData.label
                            font: VondrelFonts.sans(10, Font.Medium, 1)
                            color: row.theme.textTertiary
                        }
                        TextEdit {
                            id: detailValue
                            objectName: "detail:" + detailRow.modelData.label
                            // What the value stands for, as a tooltip.
                            readonly property string help: detailRow.modelData.help || ""
                            HoverHandler { id: valueHover }
                            PlainToolTip {
                                text: detailValue.help
                                visible: valueHover.hovered && text !== ""
                            }
                            width: row.width - 108 - 108
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            text: detailRow.modelData.value
                            font: VondrelFonts.mono(10, 1)
                            color: row.theme.textSecondary
                        }
                    }
                }
                Row {
                    objectName: "anomalyWarning"
                    visible: row.isAnomaly
                    topPadding: 4
                    spacing: 6
                    SymbolIcon { name: "exclamationmark.triangle.fill"; color: row.accent; width: 10; height: 10 }
                    Text {
                        text: "This host is not on Vondrel\u2019s known-host allowlist."
                        font: VondrelFonts.sans(10, Font.Normal, 1)
                        color: row.accent
                    }
                }
            }
        }
    }
}
