import QtQuick
import QtQuick.Templates as T
import VondrelCore

// A category as a capsule: the sheet's tabs and the editor's chips. The
// selected one is filled with the accent; the others lie on the surface
// with a faint outline.
T.AbstractButton {
    id: chip

    property bool selected: false
    // Milliseconds of ease-in-out a change of selection takes (the tabs'; the
    // editor's chips change at once).
    property int animationDuration: 150

    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checked: selected

    contentItem: Text {
        text: chip.text
        textFormat: Text.PlainText
        font: VondrelFonts.sans(11, Font.Medium, 1)
        color: chip.selected ? VondrelColors.lightBackground : VondrelColors.lightTextSecondary
        Behavior on color {
            ColorAnimation { duration: chip.animationDuration; easing.type: Easing.InOutQuad }
        }
    }

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? VondrelColors.lightAccent : VondrelColors.lightSurface
        Behavior on color {
            ColorAnimation { duration: chip.animationDuration; easing.type: Easing.InOutQuad }
        }
        border.width: 1
        border.color: chip.selected ? "transparent" : VondrelColors.hairline
    }

    VondrelFocusRing {
        cornerRadius: chip.height / 2
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
