pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The summary's share popover: seven export rows, a divider before the last,
// hung under the Share button (its parent). It is open while the window's
// showShareMenu holds this meeting's id, so at most one meeting's menu is
// ever open; closing it by a click outside or Escape clears that field.
Popup {
    id: menu

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID

    readonly property bool shown: windowState.showShareMenu !== "" && windowState.showShareMenu === recordingID

    // Label, symbol and the export's name for AppState, top to bottom.
    readonly property var items: [
        { label: "PDF", icon: "doc.richtext", action: "pdf" },
        { label: "Print", icon: "printer", action: "print" },
        { label: "MS Word", icon: "doc.text.fill", action: "rtf" },
        { label: "Image", icon: "photo", action: "image" },
        { label: "Markdown", icon: "doc.plaintext", action: "markdown" },
        { label: "E-mail", icon: "envelope", action: "email" },
        { label: "Copy to Clipboard", icon: "doc.on.doc", action: "clipboard" },
    ]

    // The arrow's height: the card starts this far below the button.
    readonly property int arrowSize: 7

    objectName: "shareMenu"
    width: 220
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height + 4 : 0
    topPadding: 8 + arrowSize
    bottomPadding: 8
    leftPadding: 8
    rightPadding: 8
    modal: false
    focus: true
    // A press on the Share button itself is the button's toggle, not a
    // press outside: closing here would let the click open it again.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside | Popup.CloseOnPressOutsideParent

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    // As the popover starts closing itself, not once its fade has ended.
    onAboutToHide: if (shown) windowState.showShareMenu = ""

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.InOutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.InOutQuad }
    }

    // Runs one row's export once the popover has gone.
    function choose(action: string) {
        const id = recordingID
        windowState.showShareMenu = ""
        AppState.shareSummaryAfterMenuCloses(id, action)
    }

    background: Item {
        // The arrow points up at the button from the card's top edge.
        Rectangle {
            objectName: "shareMenuArrow"
            width: menu.arrowSize * 2 * Math.SQRT1_2
            height: width
            rotation: 45
            x: Math.round((parent.width - width) / 2)
            y: menu.arrowSize - height / 2
            color: menu.theme.card
            border.width: 1
            border.color: menu.theme.hairline
        }
        Rectangle {
            objectName: "shareMenuCard"
            anchors.fill: parent
            anchors.topMargin: menu.arrowSize
            radius: 10
            color: menu.theme.card
            border.width: 1
            border.color: menu.theme.hairline
        }
        // Hides the arrow's lower half and the card's border under it.
        Rectangle {
            width: menu.arrowSize * 2
            height: menu.arrowSize
            x: Math.round((parent.width - width) / 2)
            y: menu.arrowSize + 1
            color: menu.theme.card
        }
    }

    contentItem: Column { // qmllint disable deferred-property-id
        objectName: "shareMenuRows"
        spacing: 2

        Repeater {
            model: menu.items

            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: parent.width

                // The divider with its 4 above and below, before the last row.
                Item {
                    objectName: "shareMenuDivider"
                    visible: entry.index === menu.items.length - 1
                    width: parent.width
                    height: visible ? 9 : 0
                    Rectangle {
                        y: 4
                        width: parent.width
                        height: 1
                        color: menu.theme.divider
                    }
                }

                ShareMenuRow {
                    width: parent.width
                    theme: menu.theme
                    label: entry.modelData.label
                    iconName: entry.modelData.icon
                    onClicked: menu.choose(entry.modelData.action)
                }
            }
        }
    }
}
