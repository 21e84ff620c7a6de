import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The window's leading column: the brand header; the recordings filters,
// the folders and the most frequent people, each row choosing the window's
// filter; and the footer with the status, the record button and the
// settings row. Everything is drawn at scale 1, whatever the window's zoom.
// The record and settings buttons only ask the host (`record`, `settings`).
Rectangle {
    id: sidebar
    objectName: "lantroveSidebar"

    required property MainWindowState windowState
    required property VondrelTheme theme

    signal record()
    signal settings()

    readonly property SidebarModel sidebarModel: SidebarModel {
        state: AppState
        filterName: sidebar.windowState.sidebarFilter
        filterValue: sidebar.windowState.sidebarFilterValue
        onFilterChosen: (filter, value) => sidebar.select(filter, value)
    }
    readonly property color accent: AppState.settings.accentColor
    // The folder rows' menu (tests open it).
    readonly property alias folderMenu: folderMenuPopup

    implicitWidth: 220
    color: theme.isDark ? VondrelColors.nightSurface : VondrelColors.paperDeep

    // The window's filter; the value first, so no step names a folder or
    // person by another's payload for longer than the assignment takes.
    function select(filter: string, value: string) {
        windowState.sidebarFilterValue = value
        windowState.sidebarFilter = filter
    }

    // Shown again later, the sidebar starts with no field open.
    onVisibleChanged: {
        if (!visible)
            sidebarModel.resetRenaming()
    }

    Item {
        id: header
        objectName: "sidebarHeader"
        width: parent.width
        height: 16 + 28 + 16

        Row {
            x: 16
            y: 16
            height: 28
            spacing: 10

            LantroveMark {
                anchors.verticalCenter: parent.verticalCenter
                size: 28
                shadowColor: VondrelColors.tomato
                shadowOffset: 3
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Vondrel"
                textFormat: Text.PlainText
                font: VondrelFonts.serifItalic(22, 1)
                color: sidebar.theme.text
            }
        }

        Rectangle {
            x: 12
            width: parent.width - 24
            height: 1
            anchors.bottom: parent.bottom
            color: sidebar.theme.hairline
        }
    }

    Flickable {
        id: navigation
        objectName: "sidebarNavigation"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: sections.implicitHeight + 12 + 8
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: sections
            x: 8
            y: 12
            width: navigation.width - 16
            spacing: 4

            Column {
                objectName: "filterSection"
                width: parent.width
                spacing: 2

                Repeater {
                    model: sidebar.sidebarModel.filters
                    // qmllint disable unqualified
                    delegate: SidebarRow {
                        required property string filter
                        required property string value
                        objectName: "filterRow_" + filter
                        width: sections.width
                        theme: sidebar.theme
                        accent: sidebar.accent
                        onClicked: sidebar.sidebarModel.select(filter, value)
                    }
                    // qmllint enable unqualified
                }
            }

            Column {
                objectName: "folderSection"
                width: parent.width
                spacing: 2

                SidebarSectionTitle {
                    theme: sidebar.theme
                    text: "Folders"
                }
                Repeater {
                    id: folderRepeater
                    objectName: "folderRows"
                    model: sidebar.sidebarModel.folders
                    // qmllint disable unqualified
                    delegate: FolderRow {
                        id: folderRow
                        objectName: "folderRow"
                        width: sections.width
                        theme: sidebar.theme
                        sidebarModel: sidebar.sidebarModel
                        onClicked: sidebar.sidebarModel.select("folder", folderRow.value)
                        onMenuRequested: (x, y) => {
                            folderMenuPopup.folderID = folderRow.value
                            folderMenuPopup.folderName = folderRow.name
                            folderMenuPopup.folderCount = folderRow.count
                            folderMenuPopup.popup(folderRow, x, y)
                        }
                    }
                    // qmllint enable unqualified
                }
                T.AbstractButton {
                    id: newFolderButton
                    objectName: "newFolderButton"
                    width: parent.width
                    text: "New folder"
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 5
                    bottomPadding: 5
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    focusPolicy: Qt.TabFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Keys.onReturnPressed: newFolderButton.clicked()
                    onClicked: sidebar.sidebarModel.createNewFolder()

                    contentItem: Row {
                        spacing: 8
                        Item {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            SymbolIcon {
                                anchors.centerIn: parent
                                width: 11
                                height: 11
                                name: "plus"
                                color: sidebar.theme.textTertiary
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: newFolderButton.text
                            textFormat: Text.PlainText
                            font: VondrelFonts.sans(12, Font.Normal, 1)
                            color: sidebar.theme.textTertiary
                        }
                    }

                    VondrelFocusRing {
                        cornerRadius: 6
                    }
                }
            }

            Column {
                objectName: "peopleSection"
                width: parent.width
                spacing: 2
                visible: sidebar.sidebarModel.hasPeople

                SidebarSectionTitle {
                    theme: sidebar.theme
                    text: "People"
                }
                Repeater {
                    model: sidebar.sidebarModel.people
                    // qmllint disable unqualified
                    delegate: PersonRow {
                        required property string value
                        objectName: "personRow"
                        width: sections.width
                        theme: sidebar.theme
                        onClicked: sidebar.sidebarModel.select("person", value)
                    }
                    // qmllint enable unqualified
                }
            }
        }
    }

    Column {
        id: footer
        objectName: "sidebarFooter"
        x: 14
        width: parent.width - 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        spacing: 10

        Item {
            objectName: "statusSlot"
            width: parent.width
            height: status.implicitHeight + 4
            visible: sidebar.sidebarModel.hasStatus

            StatusSection {
                id: status
                objectName: "statusSection"
                width: parent.width
                theme: sidebar.theme
                sidebarModel: sidebar.sidebarModel
            }
        }

        PressButton {
            id: recordButton
            objectName: "recordButton"
            width: parent.width
            size: PressButton.Lg
            inkText: false
            isDark: sidebar.theme.isDark
            readonly property bool isRecording: AppState.recording.isRecording
            text: recordButton.isRecording ? "Stop Recording" : "Record"
            icon.name: recordButton.isRecording ? "stop.fill" : "mic.fill"
            // An ink face vanishes into the dark sidebar: there it takes the
            // recording red, as the other Record buttons do.
            color: recordButton.isRecording || sidebar.theme.isDark ? VondrelColors.tomato : VondrelColors.ink
            onClicked: sidebar.record()
        }

        T.AbstractButton {
            id: settingsButton
            objectName: "settingsButton"
            width: parent.width
            text: "Settings"
            topPadding: 6 + 6
            bottomPadding: 6
            leftPadding: 10
            rightPadding: 10
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            Keys.onReturnPressed: settingsButton.clicked()
            onClicked: sidebar.settings()

            Rectangle {
                width: parent.width
                height: 1
                color: sidebar.theme.hairline
            }

            contentItem: RowLayout {
                spacing: 6

                SymbolIcon {
                    Layout.preferredWidth: 11
                    Layout.preferredHeight: 11
                    name: "gearshape"
                    color: sidebar.theme.textTertiary
                }
                Text {
                    text: settingsButton.text
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(12, Font.Normal, 1)
                    color: sidebar.theme.textSecondary
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "settingsHint"
                    text: sidebar.sidebarModel.settingsHint
                    textFormat: Text.PlainText
                    font: VondrelFonts.mono(10, 1)
                    color: sidebar.theme.textTertiary
                }
            }

            VondrelFocusRing {
                cornerRadius: 6
            }
        }
    }

    Rectangle {
        objectName: "trailingHairline"
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: sidebar.theme.hairline
    }

    // The folder rows' menu, for the folder it was opened on.
    HeaderMenu {
        id: folderMenuPopup
        objectName: "folderMenu"
        theme: sidebar.theme
        property string folderID
        property string folderName
        property int folderCount: 0

        // The field of a rename it began takes the keys once it has gone.
        onClosed: {
            const renaming = sidebar.sidebarModel.renamingFolderID
            for (let i = 0; renaming !== "" && i < folderRepeater.count; ++i) {
                const row = folderRepeater.itemAt(i)
                if (row && row.value === renaming)
                    row.focusRenameField()
            }
        }

        HeaderMenuItem {
            objectName: "folderMenuRename"
            theme: sidebar.theme
            text: "Rename"
            symbol: "pencil"
            onTriggered: sidebar.sidebarModel.beginRename(folderMenuPopup.folderID)
        }
        HeaderMenuItem {
            objectName: "folderMenuDelete"
            theme: sidebar.theme
            text: "Delete"
            symbol: "trash"
            destructive: true
            // Only asks; the confirmation below deletes.
            onTriggered: {
                deleteFolderAlert.folderName = folderMenuPopup.folderName
                deleteFolderAlert.folderCount = folderMenuPopup.folderCount
                deleteFolderAlert.folderID = folderMenuPopup.folderID // opens it
            }
        }
    }

    // Names the folder and says what stays: the meetings are only taken out
    // of it. Return keeps the folder.
    AlertDialog {
        id: deleteFolderAlert
        objectName: "deleteFolderAlert"
        property string folderID
        property string folderName
        property int folderCount: 0
        theme: sidebar.theme
        title: qsTr("Delete Folder \u201C%1\u201D?").arg(folderName)
        message: folderCount === 0
            ? qsTr("The folder is empty. No meeting is deleted.")
            : folderCount === 1
            ? qsTr("Its meeting stays in your library; only the folder goes.")
            : qsTr("Its %1 meetings stay in your library; only the folder goes.").arg(folderCount)
        cancelText: qsTr("Cancel")
        acceptText: qsTr("Delete Folder")
        isDestructive: true
        shown: folderID !== ""
        onAcceptChosen: {
            const id = folderID
            folderID = ""
            sidebar.sidebarModel.deleteFolder(id)
        }
        onCancelChosen: folderID = ""
        onDismissed: folderID = ""
    }
}
