import QtQuick
import VondrelMac

// The header's menu while no meeting page is open: the application-wide
// screens. Each item only sets a flag or starts one operation; the pages and
// sheets are shown where the flags are read.
HeaderMenu {
    id: menu

    HeaderMenuItem {
        objectName: "menuImportAudio"
        theme: menu.theme
        text: "Import Audio"
        symbol: "square.and.arrow.down"
        command: "importAudio"
        // The file chooser opens once the menu has closed. (Qt.callLater is
        // a method; this version's lint does not know it.)
        onTriggered: Qt.callLater(() => AppState.processing.importAudioFile()) // qmllint disable type
    }
    HeaderMenuSeparator { theme: menu.theme }
    HeaderMenuItem {
        objectName: "menuAIModels"
        theme: menu.theme
        text: "AI Models"
        symbol: "cpu"
        command: "aiModels"
        onTriggered: AppState.sheets.showModelHub = true
    }
    HeaderMenuItem {
        objectName: "menuNetworkActivity"
        theme: menu.theme
        text: "Network Activity"
        symbol: "checkmark.shield"
        command: "networkActivity"
        onTriggered: AppState.sheets.showNetworkActivity = true
    }
    HeaderMenuItem {
        objectName: "menuMCPServer"
        theme: menu.theme
        text: "MCP Server"
        symbol: "point.3.connected.trianglepath.dotted"
        command: "mcpServer"
        onTriggered: AppState.sheets.showMCPConfig = true
    }
    HeaderMenuSeparator { theme: menu.theme }
    HeaderMenuItem {
        objectName: "menuSettings"
        theme: menu.theme
        text: "Settings"
        symbol: "gearshape"
        command: "settings"
        onTriggered: AppState.sheets.showSettings = true
    }
}
