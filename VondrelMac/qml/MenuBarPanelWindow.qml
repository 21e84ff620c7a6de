import QtQuick
import QtQuick.Window
import VondrelMac

// The tray panel's window: frameless, on top, hidden again when it loses
// focus (the tray closes it on Escape and on a click outside it).
Window {
    id: window

    property MenuBarModel model: null

    width: 280
    height: view.implicitHeight
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    onActiveChanged: if (!active) window.hide()

    MenuBarView {
        id: view
        width: parent.width
        model: window.model
    }
}
