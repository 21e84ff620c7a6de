import QtQuick

// A column beside the meeting page (the transcript panel, the chat column):
// it is its full width while shown and slides in from the trailing edge
// with a fade, a 1-point rule along its leading edge. The row places it by
// its own width, not a layout's hint: a row layout resized between two of
// the animation's steps in one frame keeps the earlier step's width.
Rectangle {
    id: column

    property bool shown: false
    property real columnWidth: 0
    property color ruleColor: "transparent"
    default property alias content: body.data

    width: shown ? columnWidth : 0
    opacity: shown ? 1 : 0
    visible: width > 0
    clip: true

    Behavior on width {
        NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
    }
    Behavior on opacity {
        NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
    }

    // Held at its full width against the trailing edge, so a narrower
    // column shows it entering from there.
    Item {
        id: body
        x: column.width - column.columnWidth
        width: column.columnWidth
        height: column.height
    }
    Rectangle {
        width: 1
        height: column.height
        color: column.ruleColor
    }
}
