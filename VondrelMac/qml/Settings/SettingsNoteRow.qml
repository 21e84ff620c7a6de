import QtQuick
import VondrelCore

// A short explanation across the card: 16 points in at the sides, 8 above
// and below, the hairline at the bottom.
Item {
    id: noteRow

    required property VondrelTheme theme
    required property string note

    objectName: "noteRow"
    width: parent ? parent.width : implicitWidth
    implicitHeight: noteText.implicitHeight + 16

    Text {
        id: noteText
        objectName: "note"
        x: 16
        y: 8
        width: noteRow.width - 32
        text: noteRow.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: font.pixelSize * 1.2 + 2
        font: VondrelFonts.sans(11.5, Font.Normal, 1)
        color: noteRow.theme.textTertiary
    }
    SettingsRule { theme: noteRow.theme }
}
