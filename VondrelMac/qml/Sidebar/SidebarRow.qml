import QtQuick
import QtQuick.Layouts
import VondrelCore

// A recordings filter's row: its symbol, label and count; while selected
// tinted in the accent colour with a bar at its leading edge.
SidebarRowButton {
    id: row

    required property string symbol
    required property string label
    required property color accent

    text: label
    tint: accent
    topPadding: 6
    bottomPadding: 6

    contentItem: RowLayout {
        spacing: 8

        Item {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            SymbolIcon {
                anchors.centerIn: parent
                width: 12
                height: 12
                name: row.symbol
                color: row.isSelected ? row.accent : row.theme.textTertiary
            }
        }
        Text {
            objectName: "rowLabel"
            Layout.fillWidth: true
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: VondrelFonts.sans(13, row.isSelected ? Font.DemiBold : Font.Normal, 1)
            color: row.isSelected ? row.theme.text : row.theme.textSecondary
        }
        SidebarCount {
            objectName: "rowCount"
            theme: row.theme
            count: row.count
        }
    }

    Rectangle {
        objectName: "selectionBar"
        x: -2
        y: 5
        width: 3
        height: row.height - 10
        radius: 2
        color: row.accent
        opacity: row.shownSelection
        visible: opacity > 0
    }
}
