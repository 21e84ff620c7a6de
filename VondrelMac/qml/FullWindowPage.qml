import QtQuick
import VondrelCore
import VondrelMac

// A page that takes over the window (the model hub, the network activity):
// a header row with the way back above the page's view, on the background,
// entering from the trailing edge with a fade.
TransitionSlot {
    id: page

    required property VondrelTheme theme
    required property real zoom
    // The page's view, made while the page shows.
    property Component content: null
    readonly property Item view: body.item as Item

    signal back()

    edge: Qt.RightEdge

    Rectangle {
        anchors.fill: parent
        color: page.theme.background
    }

    // The header row: the same insets, height and top margin as the main
    // window's header.
    Item {
        id: header
        objectName: "pageHeader"
        x: 20
        y: 14
        width: page.width - 40
        height: 28

        BackButton {
            objectName: "pageBackButton"
            anchors.verticalCenter: parent.verticalCenter
            theme: page.theme
            zoom: page.zoom
            onClicked: page.back()
        }
    }

    Loader {
        id: body
        objectName: "pageContent"
        y: header.y + header.height
        width: page.width
        height: page.height - y
        active: page.visible
        sourceComponent: page.content
    }
}
