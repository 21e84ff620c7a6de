import QtQuick
import VondrelCore

// The dimmed window under a centred overlay: the theme's text colour at 0.35
// over everything; a click on it asks to close the overlay.
Rectangle {
    id: backdrop

    required property VondrelTheme theme

    signal clicked()

    color: backdrop.theme.text
    opacity: 0.35

    TapHandler {
        onTapped: backdrop.clicked()
    }
}
