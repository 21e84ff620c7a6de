import QtQuick

// Shows its content by fading it in while it moves down from the top edge,
// the space below opening with it; hides it the same way backwards. Ease-out
// over `duration` milliseconds.
Item {
    id: reveal

    property bool shown: false
    property int duration: 200
    default property alias content: holder.data

    clip: true
    implicitWidth: holder.childrenRect.width
    implicitHeight: shown ? holder.height : 0
    // Stays up while it closes.
    visible: shown || height > 0

    Behavior on implicitHeight { EaseOut { duration: reveal.duration } }

    Item {
        id: holder
        width: reveal.width
        height: childrenRect.height
        y: reveal.shown ? 0 : -height
        opacity: reveal.shown ? 1 : 0
        Behavior on y { EaseOut { duration: reveal.duration } }
        Behavior on opacity { EaseOut { duration: reveal.duration } }
    }

    component EaseOut: NumberAnimation {
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
}
