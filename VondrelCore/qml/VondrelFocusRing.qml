import QtQuick
import VondrelCore

// The keyboard focus ring: placed inside a control, it makes the control
// take focus from the keyboard and draws a 2-point accent ring whose centre
// line runs 3 points outside the control's edges, fading in and out.
Rectangle {
    id: ring

    property real cornerRadius: 0
    readonly property bool focused: parent ? parent.activeFocus : false

    // The stroke is drawn inside the rectangle: its outer edge lies one
    // half-stroke beyond the centre line.
    anchors.fill: parent
    anchors.margins: -4
    radius: cornerRadius > 0 ? cornerRadius + 1 : 0
    color: "transparent"
    border.width: 2
    border.color: VondrelColors.tomato
    opacity: focused ? 1 : 0
    z: 1000

    Behavior on opacity {
        NumberAnimation {
            duration: 150
            easing.type: Easing.BezierSpline
            // The list of numbers converts to the curve's list.
            easing.bezierCurve: LantroveAnimation.easeOutCurve // qmllint disable type
        }
    }

    Component.onCompleted: {
        if (parent)
            parent.activeFocusOnTab = true
    }
}
