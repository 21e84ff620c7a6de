import QtQuick
import VondrelCore

// The hairline along a settings row's bottom edge, from 16 points in to the
// trailing edge. Every row draws it, the last of a card too.
Rectangle {
    required property VondrelTheme theme

    objectName: "rowRule"
    x: 16
    width: parent ? parent.width - 16 : 0
    height: 1
    anchors.bottom: parent ? parent.bottom : undefined
    color: theme.hairline
}
