import QtQuick

// A piece of the window that comes and goes: it fades, and moves in from an
// edge or grows from a smaller scale; once faded out it is not shown at all.
// The host says when it is shown and with which timing.
Item {
    id: slot

    property bool shown: false
    // Qt.LeftEdge or Qt.RightEdge to move from that edge; 0 stays in place.
    property int edge: 0
    property real hiddenScale: 1
    property int duration: 300
    property int easingType: Easing.InOutQuad

    opacity: shown ? 1 : 0
    visible: opacity > 0
    scale: shown ? 1 : hiddenScale
    transform: Translate {
        x: slot.shown || slot.edge === 0 ? 0 : slot.edge === Qt.RightEdge ? slot.width : -slot.width
        Behavior on x {
            NumberAnimation { duration: slot.duration; easing.type: slot.easingType }
        }
    }

    Behavior on opacity {
        NumberAnimation { duration: slot.duration; easing.type: slot.easingType }
    }
    Behavior on scale {
        NumberAnimation { duration: slot.duration; easing.type: slot.easingType }
    }
}
