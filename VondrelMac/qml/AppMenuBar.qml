import QtQuick
import QtQuick.Controls
import VondrelMac

// The menu bar, built from the command set's layout. Titles, enabled states
// and check marks are read from the command set and follow its revision.
MenuBar {
    id: bar

    Component {
        id: menuComponent
        Menu {}
    }
    Component {
        id: itemComponent
        MenuItem {
            property string commandId
            property string shortcutText
            objectName: commandId
            text: MenuCommands.revision >= 0 ? MenuCommands.title(commandId) : ""
            enabled: MenuCommands.revision >= 0 && MenuCommands.isEnabled(commandId)
            checkable: MenuCommands.isCheckable(commandId)
            checked: MenuCommands.revision >= 0 && MenuCommands.isChecked(commandId)
            onTriggered: {
                // The check mark is the state's to change, not the item's.
                checked = Qt.binding(() => MenuCommands.revision >= 0 && MenuCommands.isChecked(commandId))
                MenuCommands.trigger(commandId)
            }
        }
    }
    Component {
        id: sectionComponent
        MenuItem {
            enabled: false
            font.bold: true
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator {}
    }

    Component.onCompleted: {
        for (const entry of MenuCommands.menus) {
            const menu = menuComponent.createObject(bar, { title: entry.title })
            for (const item of entry.items) {
                if (item.kind === "divider")
                    menu.addItem(separatorComponent.createObject(bar))
                else if (item.kind === "section")
                    menu.addItem(sectionComponent.createObject(bar, { text: item.title }))
                else
                    menu.addItem(itemComponent.createObject(bar, { commandId: item.id, shortcutText: item.shortcut }))
            }
            bar.addMenu(menu)
        }
    }
}
