import QtQuick
import VondrelCore
import VondrelMac

// Stands in for the live card's content until it arrives.
Item {
    id: content

    required property MainWindowState windowState
    required property VondrelTheme theme

    objectName: "liveControlsContent"
    implicitWidth: 320
    implicitHeight: 28 + 12 + 48

    Text {
        anchors.centerIn: parent
        text: "Live controls"
        color: content.theme.textTertiary
    }
}
