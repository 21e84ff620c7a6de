import QtQuick
import VondrelCore

// Press feedback for any item: placed inside it, it shrinks the item to 0.97
// about its centre and drops it one point while the pointer is held down on
// it, and springs back on release. It only watches the pointer, so the item's
// own clicks and taps still run. It takes over the item's scale.
Item {
    id: modifier

    readonly property bool isPressed: handler.active
    property real shownScale: isPressed ? 0.97 : 1
    property real shownDrop: isPressed ? 1 : 0

    Behavior on shownScale { SpringAnimation { spring: LantroveAnimation.quickSpring.spring; damping: LantroveAnimation.quickSpring.damping; epsilon: 0.001 } }
    Behavior on shownDrop { SpringAnimation { spring: LantroveAnimation.quickSpring.spring; damping: LantroveAnimation.quickSpring.damping; epsilon: 0.01 } }

    anchors.fill: parent

    PointHandler { id: handler }

    Binding {
        target: modifier.parent
        property: "scale"
        value: modifier.shownScale
    }

    Translate { id: drop; y: modifier.shownDrop }

    // Added to the item's own transforms, after any it has.
    Component.onCompleted: {
        if (parent)
            // The item's transform list takes push() like an array.
            parent.transform.push(drop) // qmllint disable type
    }
}
