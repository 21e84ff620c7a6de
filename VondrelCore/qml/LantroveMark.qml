import QtQuick
import VondrelCore

// The logo mark at `size` points, optionally on a flat shadow tile of
// `shadowColor` moved `shadowOffset` points down and right. A transparent
// shadow colour (the default) means no shadow tile.
Item {
    id: mark

    property real size: 40
    property color shadowColor: "transparent"
    property real shadowOffset: 3

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        objectName: "shadowTile"
        visible: mark.shadowColor.a > 0
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: mark.shadowOffset
        anchors.verticalCenterOffset: mark.shadowOffset
        width: mark.size
        height: mark.size
        radius: mark.size * 13 / 60
        color: mark.shadowColor
    }

    VondrelLogoView {
        objectName: "logo"
        anchors.centerIn: parent
        width: mark.size
        height: mark.size
        size: mark.size
    }
}
