import QtQuick
import QtQuick.Templates as T
import VondrelCore

// A row of an overlay's list: the whole rectangle is a button the keyboard
// reaches with Tab and presses with Space or Return; hovering, focus and
// the list's selection (which the arrow keys move) tint it.
T.AbstractButton {
    id: row

    required property VondrelTheme theme
    // The row the list's arrow keys stand on, which Return opens.
    property bool selected: false

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        color: row.theme.text
        opacity: row.down ? 0.08 : row.hovered || row.activeFocus || row.selected ? 0.05 : 0
    }

    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()

    VondrelFocusRing {
        anchors.margins: 1
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
