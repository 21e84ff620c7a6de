import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The secondary button: a light face with a faint outline and no shadow,
// tinted while hovered. A click runs the action (`clicked`) with no press
// animation. The label is `text`, the optional symbol `icon.name`. Built at
// scale 1.
T.Button {
    id: button

    property bool isDark: false
    readonly property bool isHovered: hoverHandler.hovered
    readonly property color face: isDark ? (isHovered ? VondrelColors.nightCard : VondrelColors.nightSurface)
                                         : (isHovered ? VondrelColors.paperDeep : "white")
    readonly property color foreground: isDark ? VondrelColors.nightInk : VondrelColors.ink

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    leftPadding: 12
    rightPadding: 12
    topPadding: 7
    bottomPadding: 7
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    HoverHandler { id: hoverHandler }

    background: Rectangle {
        objectName: "face"
        radius: 8
        color: button.face
        Behavior on color {
            ColorAnimation { duration: LantroveAnimation.standardSpring.response * 1000 }
        }
        InkBorder {
            objectName: "outline"
            cornerRadius: 8
            borderWidth: 1
            isDark: button.isDark
            opacity: 0.16
        }
    }

    contentItem: ControlLabel {
        spacing: 6
        symbol: button.icon.name
        symbolSize: 11
        text: button.text
        font: VondrelFonts.sans(12.5, Font.Medium, 1)
        color: button.foreground
    }

    VondrelFocusRing {
        objectName: "focusRing"
        cornerRadius: 8
    }
}
