import QtQuick
import QtQuick.Templates as T
import VondrelCore

// A row of an overlay's list: the whole rectangle is a button the keyboard
// reaches with Tab and presses with Space; hovering and focus tint it.
T.AbstractButton {
    id: row

    required property VondrelTheme theme

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        color: row.theme.text
        opacity: row.down ? 0.08 : row.hovered || row.activeFocus ? 0.05 : 0
    }

    VondrelFocusRing {
        anchors.margins: 1
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
