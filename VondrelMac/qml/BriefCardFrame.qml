import QtQuick
import VondrelCore

// The brief card's face: rounded, outlined and clipped, in the theme's card
// colour. The placing screen sets the width.
Rectangle {
    property VondrelTheme theme: VondrelTheme {}

    radius: 12
    color: theme.card
    border.color: theme.hairline
    border.width: 1
    clip: true
}
