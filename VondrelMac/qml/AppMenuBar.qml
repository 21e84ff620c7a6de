import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelMac

// The menu bar, built from the command set's layout. Titles, enabled states
// and check marks are read from the command set and follow its revision;
// an item with a key sequence shows it at its trailing end, as the
// shortcuts card and the palette spell it.
MenuBar {
    id: bar

    Component {
        id: menuComponent
        Menu {
            id: menu
            // As wide as its widest item, so no title or key is cut short.
            width: {
                let widest = 200
                for (let i = 0; i < menu.count; ++i) {
                    const item = menu.itemAt(i)
                    if (item)
                        widest = Math.max(widest, item.implicitWidth)
                }
                return widest + menu.leftPadding + menu.rightPadding
            }
        }
    }
    Component {
        id: itemComponent
        MenuItem {
            id: menuItem
            property string commandId
            property string shortcutText
            property string keyText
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

            contentItem: RowLayout {
                readonly property color ink: menuItem.highlighted ? menuItem.palette.highlightedText
                                                                  : menuItem.palette.windowText
                spacing: 24
                opacity: menuItem.enabled ? 1 : 0.5

                Text {
                    Layout.fillWidth: true
                    // Room for the check mark, as the style leaves it.
                    Layout.leftMargin: menuItem.checkable && menuItem.indicator
                                       ? menuItem.indicator.width + menuItem.spacing : 0
                    text: menuItem.text
                    textFormat: Text.PlainText
                    font: menuItem.font
                    color: parent.ink
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "menuItemKeyText"
                    visible: text !== ""
                    text: menuItem.keyText
                    textFormat: Text.PlainText
                    font: menuItem.font
                    color: parent.ink
                    opacity: 0.7
                }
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
                    menu.addItem(itemComponent.createObject(bar, { commandId: item.id, shortcutText: item.shortcut,
                                                                    keyText: item.keyText }))
            }
            bar.addMenu(menu)
        }
    }
}
