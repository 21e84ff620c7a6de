import QtQuick

// A rounded bubble that wraps its one content item with insets; the content
// is clipped to the bubble's shape.
Rectangle {
    id: bubble

    default property Item content
    property real horizontalInset: 12
    property real verticalInset: 8

    radius: 12
    clip: true
    implicitWidth: (content ? content.width : 0) + 2 * horizontalInset
    implicitHeight: (content ? content.height : 0) + 2 * verticalInset
    width: implicitWidth
    height: implicitHeight

    onContentChanged: {
        if (content) {
            content.parent = bubble
            content.x = Qt.binding(() => bubble.horizontalInset)
            content.y = Qt.binding(() => bubble.verticalInset)
        }
    }
}
