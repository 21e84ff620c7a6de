import QtQuick
import VondrelCore

// A capsule sticker with an upper-case monospaced label on a coloured ground;
// with `shadow`, an outline and a shadow 2 points down and right. Tilt it
// with the item's own `rotation` (degrees, positive clockwise), which turns
// shadow and outline with it. Built at scale 1.
Item {
    id: badge

    enum Size { Sm, Md }

    required property string label
    required property color color
    property bool inkText: false
    property bool shadow: false
    property int size: PillBadge.Md
    property bool isDark: false

    readonly property real fontSize: [9.5, 10.5][size]
    readonly property real horizontalPadding: [8, 12][size]
    readonly property real verticalPadding: [3, 5][size]
    readonly property color foreground: ControlRules.pillBadgeForeground(color, inkText, isDark)
    readonly property color outline: isDark ? VondrelColors.nightDivider : VondrelColors.ink

    implicitWidth: caption.implicitWidth + 2 * horizontalPadding
    implicitHeight: caption.implicitHeight + 2 * verticalPadding

    Rectangle {
        objectName: "shadow"
        visible: badge.shadow
        x: 2
        y: 2
        width: parent.width
        height: parent.height
        radius: height / 2
        color: badge.outline
    }
    Rectangle {
        objectName: "ground"
        anchors.fill: parent
        radius: height / 2
        color: badge.color
    }
    Text {
        id: caption
        objectName: "caption"
        x: badge.horizontalPadding
        y: badge.verticalPadding
        text: ControlRules.uppercased(badge.label)
        textFormat: Text.PlainText
        font: ControlRules.captionFont(badge.fontSize, Font.Bold, 0.8)
        color: badge.foreground
    }
    InkBorder {
        objectName: "outline"
        cornerRadius: badge.height / 2
        borderWidth: badge.shadow ? 1.5 : 0
        isDark: badge.isDark
    }
}
