import QtQuick
import VondrelCore

// The small capital title over a pane's content: a meeting's title among
// them, so it is shown as it is written.
Text {
    property VondrelTheme theme: VondrelTheme {}

    textFormat: Text.PlainText
    font: VondrelFonts.tracked(VondrelFonts.sans(11, Font.DemiBold, 1), 0.6)
    color: theme.textSecondary
    horizontalAlignment: Text.AlignLeft
    elide: Text.ElideRight
}
