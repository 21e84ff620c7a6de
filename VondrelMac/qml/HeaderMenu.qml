import QtQuick
import QtQuick.Controls
import VondrelCore

// The look the header's two menus share: a card under a hairline, opened
// below the button with its trailing edge on the button's.
Menu {
    id: menu

    required property VondrelTheme theme

    topPadding: 4
    bottomPadding: 4
    palette.window: menu.theme.card
    palette.windowText: menu.theme.text

    background: Rectangle {
        implicitWidth: 220
        radius: 6
        color: menu.theme.card
        border.width: 1
        border.color: menu.theme.hairline
    }
}
