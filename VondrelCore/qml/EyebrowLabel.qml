import QtQuick
import VondrelCore

// The small upper-case, letter-spaced monospaced caption above section
// titles. The text is upper-cased before it is shown; no padding of its own.
Item {
    id: eyebrow

    required property string text
    required property color color

    implicitWidth: caption.implicitWidth
    implicitHeight: caption.implicitHeight

    Text {
        id: caption
        objectName: "caption"
        text: ControlRules.uppercased(eyebrow.text)
        textFormat: Text.PlainText
        font: ControlRules.captionFont(10, Font.DemiBold, 1.4)
        color: eyebrow.color
    }
}
