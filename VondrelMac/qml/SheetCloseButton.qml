import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The round close button in the top corner of the MCP and learned-speakers
// sheets: an 11-point cross on a 24-point disc, white in the dark scheme so it
// stands out of the dark sheet.
T.AbstractButton {
    id: button

    required property VondrelTheme theme

    implicitWidth: 24
    implicitHeight: 24
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: "Close"
    Keys.onReturnPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    background: Rectangle {
        objectName: "closeButtonDisc"
        radius: width / 2
        color: button.theme.isDark ? VondrelColors.lightCard : VondrelColors.classicSurface
        border.width: 1
        border.color: button.theme.hairline
    }
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            width: 11
            height: 11
            name: "xmark"
            color: button.theme.textSecondary
        }
    }
}
