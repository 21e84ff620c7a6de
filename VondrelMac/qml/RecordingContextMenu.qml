import QtQuick
import VondrelMac

// A library card's menu, for the recording it was opened on: move it into a
// folder or out of one, rename it in place, delete it after the window's
// confirmation. The folders are read each time the menu opens.
HeaderMenu {
    id: contextMenu

    required property MainWindowState windowState
    property string recordingID
    // Neither being recorded nor transcribed; asked again when either changes.
    readonly property bool canDelete: useRevision >= 0 && AppState.library.canDeleteRecording(recordingID)
    property int useRevision: 0
    readonly property bool hasFolders: AppState.library.folders.length > 0
    readonly property bool isInFolder: AppState.library.folderAssignments[recordingID] !== undefined

    // The card edits its title in place.
    signal renameRequested(string recordingID)

    objectName: "cardMenu"

    Connections {
        target: AppState.recording
        function onIsRecordingChanged() { ++contextMenu.useRevision }
    }
    Connections {
        target: AppState.processing
        function onTranscriptionStatusesChanged() { ++contextMenu.useRevision }
    }

    // Qt 6.4 cannot bind these components to this file's ids, so they reach
    // them unqualified.
    // qmllint disable unqualified
    // Only menus made as this menu's items come out of this delegate: the folder submenu's.
    delegate: HeaderMenuItem {
        objectName: "cardMenuMoveToFolder"
        theme: contextMenu.theme
        symbol: "folder"
    }

    // The submenu is in the menu exactly while there are folders.
    onAboutToShow: {
        ++useRevision
        const shown = contextMenu.menuAt(0) === folderMenu
        if (hasFolders && !shown)
            contextMenu.insertMenu(0, folderMenu)
        else if (!hasFolders && shown)
            contextMenu.takeMenu(0)
    }

    HeaderMenu {
        id: folderMenu
        objectName: "cardMenuFolders"
        theme: contextMenu.theme
        title: "Move to Folder"

        HeaderMenuSeparator { theme: contextMenu.theme }
        HeaderMenuItem {
            objectName: "cardMenuRemoveFromFolder"
            theme: contextMenu.theme
            text: "Remove from Folder"
            visible: contextMenu.isInFolder
            onTriggered: AppState.library.assignRecording(contextMenu.recordingID, "")
        }
    }
    Instantiator {
        model: AppState.library.folders
        delegate: HeaderMenuItem {
            required property var modelData
            objectName: "cardMenuFolder"
            theme: contextMenu.theme
            text: modelData.name
            symbol: modelData.icon
            // The folder that holds the recording already is assigned again.
            onTriggered: AppState.library.assignRecording(contextMenu.recordingID, modelData.id)
        }
        onObjectAdded: (index, object) => folderMenu.insertItem(index, object as HeaderMenuItem)
        onObjectRemoved: (index, object) => folderMenu.takeItem(index)
    }
    // qmllint enable unqualified

    HeaderMenuSeparator {
        theme: contextMenu.theme
        visible: contextMenu.hasFolders
        height: visible ? implicitHeight : 0
    }
    HeaderMenuItem {
        objectName: "cardMenuRename"
        theme: contextMenu.theme
        text: "Rename"
        symbol: "pencil"
        onTriggered: contextMenu.renameRequested(contextMenu.recordingID)
    }
    HeaderMenuItem {
        objectName: "cardMenuDelete"
        theme: contextMenu.theme
        text: "Delete"
        symbol: "trash"
        destructive: true
        enabled: contextMenu.canDelete
        // Only asks; the window's confirmation deletes.
        onTriggered: contextMenu.windowState.deleteTargetID = contextMenu.recordingID
    }
}
