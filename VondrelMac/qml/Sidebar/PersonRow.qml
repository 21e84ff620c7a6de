import QtQuick
import QtQuick.Layouts
import VondrelCore

// A learned speaker's row: the colour dot, the name on one line and the
// speaker's stored count; while selected tinted in the dot's colour.
SidebarRowButton {
    id: row

    required property string name
    required property color color

    text: name
    tint: color

    contentItem: RowLayout {
        spacing: 8

        Rectangle {
            objectName: "personDot"
            Layout.preferredWidth: 8
            Layout.preferredHeight: 8
            radius: 4
            color: row.color
        }
        Text {
            objectName: "rowLabel"
            Layout.fillWidth: true
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: VondrelFonts.sans(13, row.isSelected ? Font.DemiBold : Font.Normal, 1)
            color: row.isSelected ? row.theme.text : row.theme.textSecondary
        }
        SidebarCount {
            objectName: "rowCount"
            theme: row.theme
            count: row.count
        }
    }
}
