import QtQuick
import VondrelCore
import VondrelMac

// Holds the place of the API-key card on the home screen.
Rectangle {
    required property MainWindowState windowState
    required property VondrelTheme theme

    objectName: "apiKeyCard"
    implicitHeight: 72
    radius: 14
    color: theme.card
    border.color: theme.hairline
    border.width: 1.5
}
