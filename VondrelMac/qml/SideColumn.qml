import QtQuick
import QtQuick.Layouts

// A column beside the meeting page (the transcript panel, the chat column):
// it takes its width from the row while shown and slides in from the
// trailing edge with a fade, a 1-point rule along its leading edge.
Rectangle {
    id: column

    property bool shown: false
    property real columnWidth: 0
    property color ruleColor: "transparent"
    default property alias content: body.data

    Layout.fillHeight: true
    Layout.preferredWidth: shown ? columnWidth : 0
    opacity: shown ? 1 : 0
    visible: Layout.preferredWidth > 0
    clip: true

    Behavior on Layout.preferredWidth {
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
