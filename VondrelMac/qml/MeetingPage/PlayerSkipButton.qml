import QtQuick
import QtQuick.Templates as T
import VondrelCore

// A 15-second skip of the player bar: its symbol in a 36-point square that
// takes the click; named by what it does.
T.AbstractButton {
    id: button

    required property VondrelTheme theme
    required property string symbol

    implicitWidth: 36
    implicitHeight: 36
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            name: button.symbol
            color: button.theme.textSecondary
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
