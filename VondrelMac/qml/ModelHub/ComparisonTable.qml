pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// The models picked for comparison side by side: a label column of 120 and
// one flexible column per model, one row per property. It only draws what
// it is given; no value is ever emphasised.
Rectangle {
    id: table

    required property VondrelTheme theme
    // Catalogue rows (LocalModelManager's form), in column order.
    property var models: []

    // Kind "header", "divider", "text" (with `value`, a function of a model)
    // or "rating" (with `key`, the capability).
    readonly property var rows: [
        { kind: "header", padding: 8 },
        { kind: "divider" },
        { kind: "text", label: "Parameters", padding: 6, value: m => m.parameterCount },
        { kind: "text", label: "Download", padding: 6, value: m => ModelHubRules.sizeText(m.downloadSizeGB) },
        { kind: "text", label: "RAM Required", padding: 6, value: m => m.ramRequiredGB + " GB" },
        { kind: "text", label: "Context Window", padding: 6, value: m => ModelHubRules.contextText(m.benchmarks.contextWindow) },
        { kind: "divider" },
        { kind: "rating", label: "Summarization", padding: 5, key: "summarization" },
        { kind: "rating", label: "Email Drafting", padding: 5, key: "emailDrafting" },
        { kind: "rating", label: "Action Items", padding: 5, key: "actionItems" },
        { kind: "rating", label: "Speed", padding: 5, key: "speed" },
        { kind: "rating", label: "Reasoning", padding: 5, key: "reasoning" },
        { kind: "rating", label: "Multilingual", padding: 5, key: "multilingual" },
        { kind: "divider" },
        { kind: "text", label: "License", padding: 6, value: m => m.license },
    ]

    objectName: "comparisonTable"
    implicitWidth: 120 + 120 * models.length + 32
    implicitHeight: grid.implicitHeight + 32
    radius: 12
    color: theme.surfaceAlt

    Column {
        id: grid
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 0

        Repeater {
            model: table.rows
            Item {
                id: row
                required property var modelData
                readonly property real valueWidth: table.models.length > 0 ? (grid.width - 120) / table.models.length : 0
                objectName: "comparisonRow"
                width: grid.width
                height: modelData.kind === "divider" ? 1 : cells.implicitHeight + 2 * modelData.padding

                Rectangle {
                    visible: row.modelData.kind === "divider"
                    width: table.models.length > 0 ? parent.width : 120
                    height: 1
                    color: table.theme.hairline
                }

                Row {
                    id: cells
                    visible: row.modelData.kind !== "divider"
                    y: row.modelData.padding ?? 0
                    Text {
                        objectName: "comparisonLabel"
                        width: 120
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: row.modelData.label ?? ""
                        font: VondrelFonts.sans(11, Font.Medium, 1)
                        color: table.theme.textTertiary
                    }
                    Repeater {
                        model: row.modelData.kind === "divider" ? [] : table.models
                        Item {
                            id: cell
                            required property var modelData
                            width: row.valueWidth
                            height: Math.max(value.implicitHeight, marks.implicitHeight)
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                id: value
                                objectName: "comparisonValue"
                                visible: row.modelData.kind !== "rating"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                text: row.modelData.kind === "header" ? cell.modelData.name
                                    : row.modelData.kind === "text" ? row.modelData.value(cell.modelData) : ""
                                textFormat: Text.PlainText
                                font: row.modelData.kind === "header" ? VondrelFonts.sans(12, Font.DemiBold, 1)
                                                                      : VondrelFonts.mono(11, 1)
                                color: table.theme.text
                            }
                            RatingMarks {
                                id: marks
                                objectName: "comparisonMarks"
                                visible: row.modelData.kind === "rating"
                                anchors.centerIn: parent
                                theme: table.theme
                                rating: row.modelData.kind === "rating" ? cell.modelData.capabilities[row.modelData.key] : 0
                                markWidth: 5
                                markHeight: 5
                                spacing: 2
                            }
                        }
                    }
                }
            }
        }
    }
}
