import QtQuick
import QtQuick.Window
import VondrelCore
import VondrelMac

// The meeting popup's window: frameless, on top, never taking focus, at the
// top right of the primary screen (a Wayland compositor places it itself).
// It fades in over 0.3 s when the panel shows and out over 0.2 s after.
Window {
    id: popup

    property MeetingPopupPanel panel
    property bool isDark: false

    width: 340
    height: 260
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: "transparent"
    visible: false
    opacity: 0

    readonly property bool shown: panel !== null && panel.shown
    onShownChanged: {
        if (shown) {
            fadeOut.stop()
            const corner = panel.screenPosition()
            x = corner.x
            y = corner.y
            opacity = 0
            visible = true
            fadeIn.restart()
        } else if (visible) {
            fadeIn.stop()
            fadeOut.restart()
        }
    }
    NumberAnimation { id: fadeIn; target: popup; property: "opacity"; to: 1; duration: 300 }
    NumberAnimation {
        id: fadeOut
        target: popup
        property: "opacity"
        to: 0
        duration: 200
        onFinished: popup.visible = false
    }

    MeetingPopupView {
        anchors.fill: parent
        panel: popup.panel
        isDark: popup.isDark
    }
}
