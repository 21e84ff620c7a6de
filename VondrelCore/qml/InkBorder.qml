import QtQuick
import VondrelCore

// The hand-inked outline of cards and buttons. Put it last among its parent's
// children: it fills the parent and strokes the outline of its rounded
// rectangle, half inside and half outside the edge.
Rectangle {
    property real cornerRadius: 0
    property real borderWidth: 1
    property bool isDark: false

    anchors.fill: parent
    anchors.margins: -borderWidth / 2
    radius: cornerRadius + borderWidth / 2
    color: "transparent"
    border.width: borderWidth
    border.color: isDark ? VondrelColors.nightDivider : VondrelColors.ink
}
