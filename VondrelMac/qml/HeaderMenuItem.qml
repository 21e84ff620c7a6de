import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// An item of the header's menus: a symbol and its text. An item that
// reaches a screen names its menu command and is enabled while that command
// is, so it never looks as if it worked while its screen is missing. A
// hidden item takes no room.
MenuItem {
    id: item

    required property VondrelTheme theme
    property string symbol
    // The menu command standing for the same action; none: always enabled.
    property string command
    // Drawn in the warning red (deleting).
    property bool destructive: false
    readonly property color foreground: destructive ? VondrelColors.tomato : theme.text
    readonly property bool commandEnabled: command === ""
        || (MenuCommands.revision >= 0 && MenuCommands.isEnabled(command))

    enabled: commandEnabled
    height: visible ? implicitHeight : 0
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    Accessible.name: text

    contentItem: Row {
        spacing: 8
        opacity: item.enabled ? 1 : 0.4

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            name: item.symbol
            color: item.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(13)
            color: item.foreground
        }
    }

    background: Rectangle {
        implicitWidth: 200
        radius: 4
        color: item.highlighted ? item.theme.surfaceAlt : "transparent"
    }
}
