import QtQuick
import VondrelCore

// A heading of the detail sheet's page, in tracked capitals.
Text {
    required property VondrelTheme theme

    textFormat: Text.PlainText
    font: VondrelFonts.tracked(VondrelFonts.sans(10, Font.DemiBold, 1), 0.6)
    color: theme.textTertiary
    Accessible.role: Accessible.Heading
}
