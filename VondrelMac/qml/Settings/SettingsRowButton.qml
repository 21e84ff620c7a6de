import QtQuick
import VondrelCore

// The small pressable button at a row's right-hand end: ink text on the
// card colour (or `color`), no shadow of its own colour.
PressButton {
    required property VondrelTheme theme

    color: theme.card
    inkText: true
    size: PressButton.Sm
    shadow: "transparent"
    isDark: theme.isDark
}
