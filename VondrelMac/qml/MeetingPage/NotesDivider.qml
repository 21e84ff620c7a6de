import QtQuick
import VondrelCore
import VondrelMac

// The bar between the notes and the summary. Dragging it (once the pointer
// has moved 10 points) moves the window's divider position on every step;
// its grip reaches 4 points past the bar on every side.
Item {
    id: divider

    required property MainWindowState windowState
    required property VondrelTheme theme
    // The split the drag is measured in.
    required property Item split

    readonly property bool dragging: drag.active

    implicitWidth: 4

    Rectangle {
        anchors.fill: parent
        color: divider.theme.hairline
    }

    Item {
        objectName: "dividerGrip"
        anchors.fill: parent
        anchors.margins: -4

        HoverHandler {
            cursorShape: Qt.SizeHorCursor
        }
        DragHandler {
            id: drag
            target: null
            dragThreshold: 10
            xAxis.enabled: true
            yAxis.enabled: false
            onActiveChanged: divider.follow()
            onCentroidChanged: divider.follow()
        }
    }

    function follow() {
        if (!drag.active)
            return
        const point = split.mapFromItem(null, drag.centroid.scenePosition.x, drag.centroid.scenePosition.y)
        windowState.moveNotesDivider(point.x, split.width)
    }
}
