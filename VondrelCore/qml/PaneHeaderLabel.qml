import QtQuick
import VondrelCore

// The small capital title over a pane's content.
Text {
    property VondrelTheme theme: VondrelTheme {}

    font: VondrelFonts.tracked(VondrelFonts.sans(11, Font.DemiBold, 1), 0.6)
    color: theme.textSecondary
    horizontalAlignment: Text.AlignLeft
    elide: Text.ElideRight
}
