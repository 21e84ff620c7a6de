import QtQuick
import QtQuick.Templates as T
import VondrelCore

// What the sidebar's filter, folder and person rows share: a plain button
// over the whole padded rectangle, reached by Tab and named by its label and
// count, whose background fills with `tint` at 10 % while selected. The
// selection moves with the standard spring; hovering changes nothing.
T.AbstractButton {
    id: row

    required property VondrelTheme theme
    required property bool isSelected
    required property int count
    property color tint: "transparent"
    // 0 to 1 as the selection comes and goes.
    property real selection: isSelected ? 1 : 0
    readonly property real shownSelection: Math.max(0, Math.min(1, selection))
    property springMotion motion: LantroveAnimation.standardSpring

    Behavior on selection {
        SpringAnimation { spring: row.motion.spring; damping: row.motion.damping; epsilon: 0.005 }
    }

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    // A click does not take the focus, so the ring shows only for the keyboard.
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: text + ", " + count
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()

    background: Rectangle {
        objectName: "rowBackground"
        radius: 6
        color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.1 * row.shownSelection)
    }

    VondrelFocusRing {
        cornerRadius: 6
    }
}
