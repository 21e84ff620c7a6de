import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The editor's Cancel and Save: a text on a rounded face.
T.AbstractButton {
    id: button

    property color textColor
    property color fill
    property color outline

    topPadding: 8
    bottomPadding: 8
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: VondrelFonts.sans(12, Font.Medium, 1)
        color: button.textColor
    }

    background: Rectangle {
        radius: 7
        color: button.fill
        border.width: 1
        border.color: button.outline
    }

    VondrelFocusRing {
        cornerRadius: 7
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
