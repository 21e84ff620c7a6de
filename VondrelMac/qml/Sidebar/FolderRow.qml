import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// A folder's row: its symbol, its name on one line (or, while the sidebar
// renames it, a plain field holding the rename text, committed by Return)
// and its count; while selected tinted in the folder's colour. A right
// click or the menu key asks for the folder's menu. The field takes the
// keys as it opens, its text selected, so typing replaces the name.
SidebarRowButton {
    id: row

    required property SidebarModel sidebarModel
    // The folder's id.
    required property string value
    required property string name
    required property string symbol
    required property color color
    required property bool isRenaming

    signal menuRequested(real x, real y)

    text: name
    tint: color

    // Each request gives the rename field the keys with its text selected;
    // asked again once the menu that began the rename has closed, as a
    // closing popup may hand the focus back.
    property int renameFocusRequests: 0
    function focusRenameField() {
        if (row.isRenaming)
            ++row.renameFocusRequests
    }
    onIsRenamingChanged: focusRenameField()

    Keys.onMenuPressed: row.menuRequested(row.leftPadding, row.height)

    // Takes the right button for itself, so a right click never chooses the row.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: (mouse) => row.menuRequested(mouse.x, mouse.y)
    }

    contentItem: RowLayout {
        spacing: 8

        Item {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            SymbolIcon {
                anchors.centerIn: parent
                width: 12
                height: 12
                name: row.symbol
                color: row.isSelected ? row.color : row.theme.textTertiary
            }
        }
        Text {
            objectName: "rowLabel"
            Layout.fillWidth: true
            visible: !row.isRenaming
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: VondrelFonts.sans(13, row.isSelected ? Font.DemiBold : Font.Normal, 1)
            color: row.isSelected ? row.theme.text : row.theme.textSecondary
        }
        TextField {
            objectName: "renameField"
            readonly property int focusRequests: row.renameFocusRequests
            Layout.fillWidth: true
            visible: row.isRenaming
            padding: 0
            background: null
            placeholderText: "Folder name"
            placeholderTextColor: row.theme.textTertiary
            text: row.sidebarModel.renamingText
            font: VondrelFonts.sans(13, Font.Normal, 1)
            color: row.theme.text
            selectByMouse: true
            Accessible.name: "Folder name"
            onTextEdited: row.sidebarModel.renamingText = text
            onAccepted: row.sidebarModel.commitRename(row.value)
            onFocusRequestsChanged: {
                forceActiveFocus()
                selectAll()
            }
        }
        SidebarCount {
            objectName: "rowCount"
            theme: row.theme
            count: row.count
        }
    }
}
