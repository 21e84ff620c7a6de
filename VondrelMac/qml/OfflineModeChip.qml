import QtQuick
import VondrelCore

// The header's sign that offline mode is on: the crossed-out network glyph
// and "Offline" in a faint accent capsule, with what it means on hover.
Item {
    id: chip

    required property VondrelTheme theme
    property real zoom: 1.0

    readonly property color tint: theme.accent

    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 8
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Offline mode is on")

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.08)
        border.width: 1
        border.color: Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.2)
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 11 * chip.zoom
            height: 11 * chip.zoom
            name: "wifi.slash"
            color: chip.tint
        }
        Text {
            objectName: "offlineModeLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Offline")
            textFormat: Text.PlainText
            font: VondrelFonts.sans(11, Font.Medium, chip.zoom)
            color: chip.tint
        }
    }

    HoverHandler {
        id: hover
    }
    PlainToolTip {
        text: qsTr("Offline mode is on: Vondrel makes no network requests. View → Toggle Offline Mode turns it off.")
        visible: hover.hovered
        delay: 600
    }
}
