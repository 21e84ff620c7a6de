import QtQuick
import QtQuick.Window

// The main window. Its pages arrive with the screens that fill it.
Window {
    id: window
    title: "Vondrel"
    width: 1200
    height: 800
    minimumWidth: 720
    minimumHeight: 480
    visible: true
    color: "#f4ecd8"
}
