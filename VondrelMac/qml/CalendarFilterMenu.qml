pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The upcoming meetings' "Calendars" capsule and its menu: one item per
// calendar in the calendar list's order, checked while its events are
// listed; an item switches its calendar on or off (and refreshes the
// meetings). No colours and no select-all: the calendar card has those.
T.AbstractButton {
    id: button

    required property MainWindowState windowState
    required property VondrelTheme theme
    readonly property HeaderMenu menu: filterMenu

    objectName: "calendarFilterMenu"
    text: "Calendars"
    focusPolicy: Qt.StrongFocus
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: text

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    onClicked: filterMenu.open()

    background: Rectangle {
        radius: height / 2
        color: button.theme.surface
        opacity: button.pressed ? 0.7 : 1
    }

    contentItem: Row {
        spacing: 3
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            name: "line.3.horizontal.decrease"
            color: button.theme.textTertiary
        }
        Text {
            objectName: "calendarFilterLabel"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: button.text
            font: VondrelFonts.sans(10, Font.Normal, button.windowState.zoomLevel)
            color: button.theme.textTertiary
        }
    }

    VondrelFocusRing {
        cornerRadius: button.height / 2
    }

    HeaderMenu {
        id: filterMenu
        objectName: "calendarFilterItems"
        theme: button.theme
        y: button.height + 4

        Instantiator {
            model: AppState.calendar.availableCalendars
            onObjectAdded: (index, object) => filterMenu.insertItem(index, object as MenuItem)
            onObjectRemoved: (index, object) => filterMenu.removeItem(object as MenuItem)

            HeaderMenuItem {
                // The calendar's roles: id, title, color, enabled.
                required property var model

                objectName: "calendarFilterItem"
                theme: button.theme
                text: model.title
                // Nothing in the mark's place for a calendar that is off.
                symbol: model.enabled ? "checkmark" : ""
                onTriggered: AppState.calendar.toggleCalendar(model.id)
            }
        }
    }
}
