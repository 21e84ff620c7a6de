import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore

// The small ellipsis button that ends the header: a 28-point card under a
// hairline that opens its menu below itself, trailing edges aligned.
T.AbstractButton {
    id: button

    required property VondrelTheme theme
    required property Menu menu

    implicitWidth: 28
    implicitHeight: 28
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.ButtonMenu

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    onClicked: {
        menu.parent = button
        menu.x = Qt.binding(() => button.width - menu.width)
        menu.y = button.height + 4
        menu.open()
    }

    background: Rectangle {
        radius: 6
        color: button.theme.card
        border.width: 1
        border.color: button.theme.hairline
        opacity: button.pressed ? 0.7 : 1
    }

    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            width: 14
            height: 14
            name: "ellipsis"
            color: button.theme.textTertiary
        }
    }

    VondrelFocusRing {
        cornerRadius: 6
    }
}
