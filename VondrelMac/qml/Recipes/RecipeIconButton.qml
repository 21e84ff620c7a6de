import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The recipe sheets' small square button: a symbol at `symbolSize` on a
// 24-point tile with a faint outline. Named by `text`.
T.AbstractButton {
    id: button

    property string symbol
    property real symbolSize: 11

    implicitWidth: 24
    implicitHeight: 24
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: 5
        color: VondrelColors.lightCard
        border.width: 1
        border.color: VondrelColors.hairline
    }

    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            width: button.symbolSize
            height: button.symbolSize
            name: button.symbol
            color: VondrelColors.lightTextTertiary
        }
    }

    VondrelFocusRing {
        cornerRadius: 5
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
