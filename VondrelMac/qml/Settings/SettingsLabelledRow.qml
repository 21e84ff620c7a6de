import QtQuick
import VondrelCore

// The common settings row: the label on the left, the row's control on the
// right (its children), vertically centred; 16 points in at the sides, 12
// above and below, the hairline at the bottom. `topAligned` puts both at the
// top, as toggle rows do.
Item {
    id: row

    required property VondrelTheme theme
    required property string title
    property string subtitle: ""
    property bool topAligned: false
    property alias label: rowLabel
    default property alias control: controlSlot.data

    objectName: "row:" + title
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(rowLabel.implicitHeight, controlSlot.childrenRect.height) + 24

    SettingsStackedLabel {
        id: rowLabel
        theme: row.theme
        title: row.title
        subtitle: row.subtitle
        x: 16
        y: row.topAligned ? 12 : (row.height - height) / 2
        width: row.width - 32 - controlSlot.width - 12
    }
    Item {
        id: controlSlot
        objectName: "rowControl"
        x: row.width - 16 - width
        y: row.topAligned ? 12 : (row.height - height) / 2
        width: childrenRect.width
        height: childrenRect.height
    }
    SettingsRule { theme: row.theme }
}
