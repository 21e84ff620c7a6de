import QtQuick
import VondrelCore

// A sidebar section's title: the eyebrow caption, padded 8 at the sides, 10
// above and 4 below.
Item {
    id: title

    required property VondrelTheme theme
    required property string text

    implicitWidth: caption.implicitWidth + 16
    implicitHeight: caption.implicitHeight + 14

    EyebrowLabel {
        id: caption
        x: 8
        y: 10
        text: title.text
        color: title.theme.textTertiary
    }
}
