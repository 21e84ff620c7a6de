import QtQuick
import QtQuick.Controls

// The menu bar, built from the command set's layout. Titles, enabled states
// and check marks are read from the command set and follow its revision.
MenuBar {
    id: bar
    required property var commands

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
            text: bar.commands.revision >= 0 ? bar.commands.title(commandId) : ""
            enabled: bar.commands.revision >= 0 && bar.commands.isEnabled(commandId)
            checkable: bar.commands.isCheckable(commandId)
            checked: bar.commands.revision >= 0 && bar.commands.isChecked(commandId)
            onTriggered: {
                // The check mark is the state's to change, not the item's.
                checked = Qt.binding(() => bar.commands.revision >= 0 && bar.commands.isChecked(commandId))
                bar.commands.trigger(commandId)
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
        for (const entry of commands.menus) {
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
