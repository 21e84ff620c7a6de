import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The sheet's footer button: "plus" and "Create Recipe" in the accent on a
// clear face with an accent outline.
T.AbstractButton {
    id: button

    text: "Create Recipe"
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Row {
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: "plus"
            color: VondrelColors.lightAccent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(12, Font.Medium, 1)
            color: VondrelColors.lightAccent
        }
    }

    background: Rectangle {
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.4)
    }

    VondrelFocusRing {
        cornerRadius: 8
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
