import QtQuick
import QtQuick.Controls
import VondrelCore

// A switch in the tab's tint that shows `isOn` as passed; a flip is
// reported with the new value and the switch goes back to `isOn`, so it
// shows what the setting became (a refused change stays off).
Switch {
    id: toggle

    required property VondrelTheme theme
    property bool isOn: false
    property color tint: VondrelColors.tomato

    signal flipped(bool on)

    checked: isOn
    padding: 0
    implicitWidth: indicator.implicitWidth
    implicitHeight: indicator.implicitHeight
    opacity: enabled ? 1 : 0.45
    onToggled: {
        const on = checked
        checked = Qt.binding(() => toggle.isOn)
        toggle.flipped(on)
    }
    indicator: Rectangle {
        objectName: "track"
        implicitWidth: 38
        implicitHeight: 22
        radius: 11
        color: toggle.checked ? toggle.tint : toggle.theme.surfaceAlt
        border.width: toggle.checked ? 0 : 1
        border.color: toggle.theme.hairline
        Rectangle {
            x: toggle.checked ? parent.width - width - 2 : 2
            y: 2
            width: 18
            height: 18
            radius: 9
            color: "white"
        }
    }
    contentItem: Item {}
}
