import QtQuick
import VondrelCore

// The line along every row's bottom edge, the last row's too.
Rectangle {
    required property VondrelTheme theme
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    height: 1
    color: theme.hairline
}
