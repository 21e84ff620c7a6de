import QtQuick
import VondrelCore

// One row of the shortcuts card: its label and key cap, under its section's
// eyebrow when it is the section's first row. Rows do nothing when clicked.
Column {
    id: entry

    required property VondrelTheme theme
    property real zoom: 1
    required property int index
    required property string section
    required property color sectionColor
    required property string label
    required property string keyText
    required property bool startsSection

    // Sections lie 22 apart, rows 8, and an eyebrow keeps 2 more below it.
    topPadding: !startsSection ? 8 : index > 0 ? 22 : 0

    EyebrowLabel {
        objectName: "shortcutSectionHeader"
        visible: entry.startsSection
        text: entry.section
        color: entry.sectionColor
    }
    Item {
        visible: entry.startsSection
        width: 1
        height: 10
    }
    Item {
        objectName: "shortcutRow"
        width: entry.width
        height: Math.max(rowLabel.implicitHeight, cap.implicitHeight)

        Text {
            id: rowLabel
            anchors.verticalCenter: parent.verticalCenter
            text: entry.label
            textFormat: Text.PlainText
            font: VondrelFonts.sans(13, Font.Normal, entry.zoom)
            color: entry.theme.text
        }
        KeyCap {
            id: cap
            objectName: "shortcutKey"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            horizontalPadding: 8
            verticalPadding: 3
            radius: 5
            color: entry.theme.surfaceAlt
            outline: Qt.rgba(entry.theme.text.r, entry.theme.text.g, entry.theme.text.b, 0.1)
            text: entry.keyText
            font: VondrelFonts.mono(11, entry.zoom)
            textColor: entry.theme.textSecondary
        }
    }
}
