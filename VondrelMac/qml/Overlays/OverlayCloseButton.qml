import QtQuick
import QtQuick.Templates as T
import VondrelCore

// An overlay card's close button: a bold "xmark" on a 26-point circle of
// the background colour with a faint outline.
T.AbstractButton {
    id: button

    required property VondrelTheme theme

    implicitWidth: 26
    implicitHeight: 26
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: width / 2
        color: button.theme.background
        border.width: 1
        border.color: Qt.rgba(button.theme.text.r, button.theme.text.g, button.theme.text.b, 0.12)
    }

    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            width: 11
            height: 11
            name: "xmark"
            color: button.theme.textSecondary
        }
    }

    VondrelFocusRing {
        cornerRadius: button.width / 2
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
