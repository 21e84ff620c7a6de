import QtQuick
import VondrelMac

// The header's menu while a meeting page is open: what can be done with
// that recording. The items act on the page's recording; recipes and the
// exports make it the active recording first, since they act on that one.
HeaderMenu {
    id: menu

    required property MainWindowState windowState
    readonly property string recordingID: windowState.detailRecordingID
    // Whether the recording had an audio file when the menu opened.
    property bool hasFile: false
    // Neither being recorded nor transcribed. The rule reads the recording
    // and processing areas, so it is asked again when either changes.
    readonly property bool canDelete: useRevision >= 0 && AppState.library.canDeleteRecording(recordingID)
    property int useRevision: 0

    Connections {
        target: AppState.recording
        function onIsRecordingChanged() { ++menu.useRevision }
    }
    Connections {
        target: AppState.processing
        function onTranscriptionStatusesChanged() { ++menu.useRevision }
    }

    onAboutToShow: hasFile = AppState.library.hasRecordingFile(recordingID)

    function makeActive() {
        AppState.library.activeRecordingID = recordingID
    }

    HeaderMenuItem {
        objectName: "menuSearch"
        theme: menu.theme
        text: "Search"
        symbol: "magnifyingglass"
        command: "find"
        onTriggered: menu.windowState.showSearch = true
    }
    HeaderMenuItem {
        objectName: "menuAIModels"
        theme: menu.theme
        text: "AI Models"
        symbol: "cpu"
        command: "aiModels"
        onTriggered: AppState.sheets.showModelHub = true
    }
    HeaderMenuItem {
        objectName: "menuRecipes"
        theme: menu.theme
        text: "Recipes"
        symbol: "list.bullet.rectangle"
        command: "recipes"
        onTriggered: {
            menu.makeActive()
            AppState.sheets.showRecipeSheet = true
        }
    }
    HeaderMenuSeparator { theme: menu.theme }
    // The save chooser opens once the menu has closed; the recording is
    // active already, also when the export is then cancelled. (Qt.callLater
    // is a method; this version's lint does not know it.)
    HeaderMenuItem {
        objectName: "menuExportMarkdown"
        theme: menu.theme
        text: "Export as Markdown"
        symbol: "doc.text"
        onTriggered: {
            menu.makeActive()
            Qt.callLater(() => AppState.knowledge.exportMarkdown()) // qmllint disable type
        }
    }
    HeaderMenuItem {
        objectName: "menuExportPDF"
        theme: menu.theme
        text: "Export as PDF"
        symbol: "doc.richtext"
        onTriggered: {
            menu.makeActive()
            Qt.callLater(() => AppState.knowledge.exportPDF()) // qmllint disable type
        }
    }
    HeaderMenuSeparator { theme: menu.theme }
    HeaderMenuItem {
        objectName: "menuShowInFileManager"
        theme: menu.theme
        text: "Show in File Manager"
        symbol: "folder"
        visible: menu.hasFile
        // Looked up again: a file gone meanwhile is not shown.
        onTriggered: AppState.library.revealRecordingFile(menu.recordingID)
    }
    HeaderMenuItem {
        id: deleteItem
        objectName: "menuDeleteRecording"
        theme: menu.theme
        text: "Delete Recording"
        symbol: "trash"
        command: "deleteRecording"
        destructive: true
        enabled: deleteItem.commandEnabled && menu.canDelete
        // Only asks; the confirmation deletes.
        onTriggered: menu.windowState.deleteTargetID = menu.recordingID
    }
}
