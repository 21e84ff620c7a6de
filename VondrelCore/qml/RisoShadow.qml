import QtQuick

// The flat print shadow: a rounded rectangle of one colour, moved right and
// down by `offset`, behind its parent's own drawing. Its colour is given and
// is the same in both schemes. The parent must not clip, or the shadow goes
// with the clipped part.
Rectangle {
    required color
    property real offset: 5
    property real cornerRadius: 0

    x: offset
    y: offset
    z: -1
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    radius: cornerRadius
}
