import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The way back from a page: a left chevron and "Back" in the accent colour,
// with no bezel. The header's meeting page, the model hub and the network
// page use it; the host says what Back does (`clicked`). Only the word
// follows the zoom.
T.AbstractButton {
    id: button

    required property VondrelTheme theme
    property real zoom: 1.0

    text: "Back"
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    opacity: pressed ? 0.6 : 1

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    contentItem: Row {
        spacing: 4

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: "chevron.left"
            color: VondrelColors.lightAccent
        }
        Text {
            objectName: "backLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(12, Font.Medium, button.zoom)
            color: VondrelColors.lightAccent
        }
    }

    VondrelFocusRing {
        cornerRadius: 4
    }
}
