import QtQuick
import VondrelCore

// The hand-inked outline of cards and buttons: ink in the light scheme,
// `nightDivider` (translucent white) in the dark. Put it last among its
// parent's children: it fills the parent and strokes the outline of its
// rounded rectangle, half inside and half outside the edge. A width of 0
// draws nothing.
Rectangle {
    property real cornerRadius: 0
    property real borderWidth: 1
    property bool isDark: false

    anchors.fill: parent
    anchors.margins: -borderWidth / 2
    // Square corners stay square on the outer edge too.
    radius: cornerRadius > 0 ? cornerRadius + borderWidth / 2 : 0
    color: "transparent"
    border.width: borderWidth
    border.color: isDark ? VondrelColors.nightDivider : VondrelColors.ink
}
