import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The primary button: a coloured face with an ink outline on a hard offset
// shadow. A click sinks the face 2 points onto its shadow and runs the action
// (the `clicked` signal) at once; the face comes back 0.15 s after each click,
// whatever the pointer does. Hovering grows the shadow from 3 to 5 points.
// The label is `text`, the optional symbol `icon.name`. Built at scale 1.
T.Button {
    id: button

    enum Size { Sm, Md, Lg }

    required property color color
    property bool inkText: false
    property int size: PressButton.Md
    // The shadow's colour; ink unless given.
    property color shadow: VondrelColors.ink
    property bool isDark: false

    property bool isPressed: false
    readonly property bool isHovered: hoverHandler.hovered

    // Where the face and shadow are headed; the drawing springs after them.
    readonly property real shadowOffset: isPressed ? 1 : isHovered ? 5 : 3
    readonly property real travel: isPressed ? 2 : 0
    readonly property real iconSize: [11, 12.5, 14][size]
    readonly property real labelSize: [12, 13.5, 15][size]
    readonly property color foreground: ControlRules.pressButtonForeground(color, inkText, isDark)

    property springMotion motion: LantroveAnimation.quickSpring
    property real shownShadowOffset: shadowOffset
    property real shownTravel: travel
    Behavior on shownShadowOffset { SpringAnimation { spring: button.motion.spring; damping: button.motion.damping; epsilon: 0.01 } }
    Behavior on shownTravel { SpringAnimation { spring: button.motion.spring; damping: button.motion.damping; epsilon: 0.01 } }

    // Each click's release, in milliseconds since the epoch, in order.
    property var pendingReleases: []

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    leftPadding: [12, 18, 24][size]
    rightPadding: leftPadding
    topPadding: [7, 10, 13][size]
    bottomPadding: topPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    onIsHoveredChanged: motion = LantroveAnimation.standardSpring
    onClicked: {
        motion = LantroveAnimation.quickSpring
        isPressed = true
        pendingReleases.push(Date.now() + 150)
        if (!releaseTimer.running) {
            releaseTimer.interval = 150
            releaseTimer.start()
        }
    }

    Timer {
        id: releaseTimer
        onTriggered: {
            button.motion = LantroveAnimation.quickSpring
            button.isPressed = false
            button.pendingReleases.shift()
            if (button.pendingReleases.length > 0) {
                interval = Math.max(0, button.pendingReleases[0] - Date.now())
                start()
            }
        }
    }

    HoverHandler { id: hoverHandler }

    background: Item {
        transform: Translate { x: button.shownTravel; y: button.shownTravel }
        Rectangle {
            objectName: "shadow"
            x: button.shownShadowOffset
            y: button.shownShadowOffset
            width: parent.width
            height: parent.height
            radius: 10
            color: button.shadow
            opacity: button.isDark ? 0.5 : 1
        }
        Rectangle {
            objectName: "face"
            anchors.fill: parent
            radius: 10
            color: button.color
            InkBorder {
                cornerRadius: 10
                borderWidth: 1.5
                isDark: button.isDark
            }
        }
    }

    contentItem: ControlLabel {
        transform: Translate { x: button.shownTravel; y: button.shownTravel }
        spacing: 7
        symbol: button.icon.name
        symbolSize: button.iconSize
        text: button.text
        font: VondrelFonts.sans(button.labelSize, Font.DemiBold, 1)
        color: button.foreground
    }

    VondrelFocusRing {
        objectName: "focusRing"
        cornerRadius: 10
    }
}
