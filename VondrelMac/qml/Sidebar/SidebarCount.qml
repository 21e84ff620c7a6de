import QtQuick
import VondrelCore

// A row's count at its trailing end, 0 included: the mono face at 10 points, semibold.
Text {
    id: countText

    required property VondrelTheme theme
    required property int count

    text: String(count)
    textFormat: Text.PlainText
    font: semibold(VondrelFonts.mono(10, 1))
    color: theme.textTertiary

    function semibold(font: font): font {
        font.weight = Font.DemiBold
        return font
    }
}
