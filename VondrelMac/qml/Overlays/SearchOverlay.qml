import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The search across every meeting: one field whose text the knowledge area
// searches on each change; each hit names its meeting, what matched and a
// snippet, and choosing one opens that meeting and makes it the active one.
// The field takes the keys whenever the overlay opens, so typing goes
// straight into it; the arrow keys move the selection over the hits (the
// first once they change) and Return opens it; the rows are buttons too
// (Tab, Space).
Item {
    id: overlay
    objectName: "searchOverlay"

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property real zoom: windowState.zoomLevel
    readonly property SearchResultListModel hits: AppState.knowledge.searchResults

    // The text stays for the next opening.
    function close() {
        overlay.windowState.showSearch = false
    }

    // The kept text is selected, so typing starts a new query and an
    // arrow key refines the old one.
    function focusField() {
        field.forceActiveFocus()
        field.selectAll()
    }
    Component.onCompleted: focusField()
    // Opened again while it still fades out, it is the same overlay.
    Connections {
        target: overlay.windowState
        function onShowSearchChanged() {
            if (overlay.windowState.showSearch)
                overlay.focusField()
        }
    }

    ShortcutTable {
        id: keys
    }

    // The hits follow the library only while the overlay is there: closed,
    // it leaves no query behind to search again on every change.
    Binding {
        target: overlay.hits
        property: "query"
        value: overlay.windowState.searchText
    }
    Component.onDestruction: {
        if (overlay.hits)
            overlay.hits.query = ""
    }
    Connections {
        target: overlay.hits
        function onOpenRecording(recordingID: string) {
            overlay.windowState.detailRecordingID = recordingID
        }
        function onCloseRequested() {
            overlay.windowState.showSearch = false
            overlay.windowState.searchText = ""
        }
        // New hits start the selection again from the first.
        function onItemsChanged() {
            list.currentIndex = overlay.hits.count > 0 ? 0 : -1
        }
    }

    OverlayBackdrop {
        objectName: "searchBackdrop"
        anchors.fill: parent
        theme: overlay.theme
        onClicked: overlay.close()
    }

    // Clicks on the card stay on it rather than reaching the backdrop.
    MouseArea {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
    }

    RisoCard {
        id: card
        objectName: "searchCard"
        y: 180
        anchors.horizontalCenter: parent.horizontalCenter
        width: 520
        height: cardColumn.implicitHeight
        shadowColor: VondrelColors.mustard
        offset: 6
        cornerRadius: 14
        borderWidth: 1.5
        hover: false
        isDark: overlay.theme.isDark

        Column {
            id: cardColumn
            width: card.width

            Row {
                x: 16
                width: parent.width - 32
                height: Math.max(searchIcon.height, field.implicitHeight) + 32
                spacing: 12

                SymbolIcon {
                    id: searchIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "magnifyingglass"
                    color: VondrelColors.tomato
                }
                TextInput {
                    id: field
                    objectName: "searchField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - searchIcon.width - parent.spacing
                    text: overlay.windowState.searchText
                    font: VondrelFonts.sans(17, Font.Normal, overlay.zoom)
                    color: overlay.theme.text
                    selectByMouse: true
                    activeFocusOnTab: true
                    clip: true
                    onTextEdited: overlay.windowState.searchText = text
                    Keys.onUpPressed: list.decrementCurrentIndex()
                    Keys.onDownPressed: list.incrementCurrentIndex()
                    Keys.onReturnPressed: overlay.hits.choose(list.currentIndex)
                    Keys.onEnterPressed: overlay.hits.choose(list.currentIndex)
                    Accessible.name: placeholder.text

                    Text {
                        id: placeholder
                        visible: field.text === ""
                        text: qsTr("Search meetings, people, topics...")
                        font: field.font
                        color: overlay.theme.textTertiary
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: overlay.theme.text
                opacity: 0.08
            }

            Row {
                objectName: "searchHint"
                visible: overlay.hits.showsHint
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 12
                bottomPadding: 12
                spacing: 8

                // Typing searches here; the key beside it opens the palette,
                // named as the shortcuts card names it.
                Text {
                    objectName: "searchHintTyping"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Type to search") + "  \u00B7"
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(11, Font.Normal, overlay.zoom)
                    color: overlay.theme.textTertiary
                }
                KeyCap {
                    objectName: "searchHintKey"
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 3
                    color: overlay.theme.surfaceAlt
                    outline: Qt.rgba(overlay.theme.text.r, overlay.theme.text.g, overlay.theme.text.b, 0.1)
                    text: keys.keyTextFor("commandPalette")
                    font: VondrelFonts.mono(10, overlay.zoom)
                    textColor: overlay.theme.textSecondary
                }
                Text {
                    objectName: "searchHintLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: keys.labelFor("commandPalette")
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(11, Font.Normal, overlay.zoom)
                    color: overlay.theme.textTertiary
                }
            }

            Text {
                objectName: "searchNoResults"
                visible: overlay.hits.showsNoResults
                anchors.horizontalCenter: parent.horizontalCenter
                padding: 16
                text: qsTr("No results found")
                font: VondrelFonts.sans(13, Font.Normal, overlay.zoom)
                color: overlay.theme.textTertiary
            }

            ListView {
                id: list
                objectName: "searchResultList"
                visible: count > 0
                width: parent.width
                height: visible ? Math.min(contentHeight, 300) : 0
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: overlay.hits
                ScrollBar.vertical: ScrollBar {
                    policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }

                // Qt 6.4 cannot bind the delegates of a view a Loader makes to this
                // file's ids, so they reach them unqualified.
                // qmllint disable unqualified
                delegate: SearchResultRow {
                    width: list.width
                    theme: overlay.theme
                    zoom: overlay.zoom
                    selected: ListView.isCurrentItem
                    onClicked: overlay.hits.choose(index)
                }
                // qmllint enable unqualified
            }
        }
    }
}
