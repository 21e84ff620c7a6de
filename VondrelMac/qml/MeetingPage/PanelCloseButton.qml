import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The close button of the meeting page's side panels: an "xmark" on a
// rounded square filled with the surface colour.
T.AbstractButton {
    id: button

    required property VondrelTheme theme
    property real size: 28
    property real iconSize: 12

    implicitWidth: size
    implicitHeight: size
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: 6
        color: button.theme.surface
    }

    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            width: button.iconSize
            height: button.iconSize
            name: "xmark"
            color: button.theme.textTertiary
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
