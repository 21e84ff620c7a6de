import QtQuick
import VondrelCore

// The editor's section labels.
Text {
    textFormat: Text.PlainText
    font: VondrelFonts.sans(11, Font.Medium, 1)
    color: VondrelColors.lightTextSecondary
}
