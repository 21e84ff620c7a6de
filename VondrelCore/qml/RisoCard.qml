import QtQuick
import VondrelCore

// A card: any content on a rounded face with an outline and a hard offset
// shadow. With `hover`, the card lifts one point up and left towards the
// pointer while its shadow moves one point further down and right. The
// content is clipped inside the rounded face; the shadow is not.
Item {
    id: card

    required property color shadowColor
    required property real offset
    required property real cornerRadius
    required property real borderWidth
    // The face's colour; the scheme's card colour when not given.
    property var bg: undefined
    property bool hover: true
    property bool isDark: false

    readonly property bool isHovered: hover && hoverHandler.hovered
    readonly property color face: bg !== undefined && bg !== null ? bg : (isDark ? VondrelColors.nightCard : "white")
    // From the lifted card to its shadow, and the lift itself.
    readonly property real shadowOffset: isHovered ? offset + 2 : offset
    readonly property real lift: isHovered ? -1 : 0

    property real shownShadowOffset: shadowOffset
    property real shownLift: lift
    Behavior on shownShadowOffset { SpringAnimation { spring: LantroveAnimation.quickSpring.spring; damping: LantroveAnimation.quickSpring.damping; epsilon: 0.01 } }
    Behavior on shownLift { SpringAnimation { spring: LantroveAnimation.quickSpring.spring; damping: LantroveAnimation.quickSpring.damping; epsilon: 0.01 } }

    default property alias content: contentArea.data

    implicitWidth: contentArea.childrenRect.x + contentArea.childrenRect.width
    implicitHeight: contentArea.childrenRect.y + contentArea.childrenRect.height

    HoverHandler {
        id: hoverHandler
        enabled: card.hover
    }

    Item {
        objectName: "lifted"
        x: card.shownLift
        y: card.shownLift
        width: card.width
        height: card.height

        Rectangle {
            objectName: "shadow"
            x: card.shownShadowOffset
            y: card.shownShadowOffset
            width: parent.width
            height: parent.height
            radius: card.cornerRadius
            color: card.shadowColor
            opacity: card.isDark ? 0.6 : 1
        }
        Rectangle {
            objectName: "face"
            anchors.fill: parent
            radius: card.cornerRadius
            color: card.face
        }
        // The scene graph clips to rectangles only: the content is clipped to
        // the largest rectangle whose corners touch the rounded corners' arcs,
        // so nothing of it shows outside the rounded face.
        Item {
            id: clipBox
            readonly property real inset: card.cornerRadius * (1 - Math.SQRT1_2)
            objectName: "clip"
            x: inset
            y: inset
            width: Math.max(0, card.width - 2 * inset)
            height: Math.max(0, card.height - 2 * inset)
            clip: true
            Item {
                id: contentArea
                x: -clipBox.inset
                y: -clipBox.inset
                width: card.width
                height: card.height
            }
        }
        InkBorder {
            cornerRadius: card.cornerRadius
            borderWidth: card.borderWidth
            isDark: card.isDark
        }
    }
}
