import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The keyboard-first switcher over the window: one field filtering the
// library's recordings by title and the six actions. The arrow keys move
// the selection (the first row once the rows change) and Return opens it;
// the pointer, or Tab and Space, choose a row too. The field takes the
// focus 0.1 s after the palette opens. Choosing a recording opens its page;
// choosing an action closes the palette first.
Item {
    id: paletteView
    objectName: "commandPalette"

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property real zoom: windowState.zoomLevel

    function dismiss() {
        paletteView.windowState.showCommandPalette = false
    }

    // The row the arrow keys stand on; -1 while there is none.
    property int selectedRow: rows.count > 0 ? 0 : -1

    function moveSelection(step: int) {
        if (rows.count === 0)
            return
        selectedRow = Math.max(0, Math.min(rows.count - 1, selectedRow + step))
        const item = rowRepeater.itemAt(selectedRow)
        if (!item)
            return
        if (item.y < list.contentY)
            list.contentY = item.y
        else if (item.y + item.height > list.contentY + list.height)
            list.contentY = item.y + item.height - list.height
    }

    PaletteModel {
        id: rows
        state: AppState
        query: paletteView.windowState.commandPaletteQuery
        onOpenRecording: (recordingID) => { paletteView.windowState.detailRecordingID = recordingID }
        onDismissRequested: paletteView.dismiss()
        onSearchRequested: paletteView.windowState.showSearch = true
        // New rows start the selection again from the first.
        onRowsChanged: paletteView.selectedRow = count > 0 ? 0 : -1
    }

    // The focus is asked for once the palette has come in; it is asked even
    // when the palette closed meanwhile, as the flag is the window's.
    Timer {
        id: focusDelay
        objectName: "focusDelay"
        interval: 100
        onTriggered: {
            paletteView.windowState.commandPaletteFocused = true
            if (paletteView.windowState.showCommandPalette) {
                field.forceActiveFocus()
                field.selectAll() // a kept query gives way to what is typed
            }
        }
    }
    Connections {
        target: paletteView.windowState
        function onShowCommandPaletteChanged() {
            if (paletteView.windowState.showCommandPalette)
                focusDelay.restart()
        }
    }
    // A closed palette stops following the library before it is deleted.
    Component.onDestruction: rows.state = null
    Component.onCompleted: {
        if (windowState.showCommandPalette)
            focusDelay.restart()
    }

    OverlayBackdrop {
        objectName: "paletteBackdrop"
        anchors.fill: parent
        theme: paletteView.theme
        onClicked: paletteView.dismiss()
    }

    // Clicks on the card stay on it rather than reaching the backdrop.
    MouseArea {
        x: panel.x
        y: panel.y
        width: panel.width
        height: panel.height
    }

    RisoCard {
        id: panel
        objectName: "palettePanel"
        y: 120
        anchors.horizontalCenter: parent.horizontalCenter
        width: 480
        height: panelColumn.implicitHeight
        shadowColor: VondrelColors.violet
        offset: 6
        cornerRadius: 14
        borderWidth: 1.5
        hover: false
        isDark: paletteView.theme.isDark

        Column {
            id: panelColumn
            width: panel.width

            Row {
                objectName: "paletteFieldRow"
                x: 18
                width: parent.width - 36
                height: Math.max(commandIcon.height, field.implicitHeight) + 28
                spacing: 10

                SymbolIcon {
                    id: commandIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 13
                    height: 13
                    name: "command"
                    color: VondrelColors.tomato
                }
                TextInput {
                    id: field
                    objectName: "paletteField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - commandIcon.width - parent.spacing
                    text: paletteView.windowState.commandPaletteQuery
                    font: VondrelFonts.sans(15, Font.Normal, paletteView.zoom)
                    color: paletteView.theme.text
                    selectByMouse: true
                    activeFocusOnTab: true
                    clip: true
                    onTextEdited: paletteView.windowState.commandPaletteQuery = text
                    onActiveFocusChanged: paletteView.windowState.commandPaletteFocused = activeFocus
                    Keys.onUpPressed: paletteView.moveSelection(-1)
                    Keys.onDownPressed: paletteView.moveSelection(1)
                    Keys.onReturnPressed: rows.choose(paletteView.selectedRow)
                    Keys.onEnterPressed: rows.choose(paletteView.selectedRow)
                    Accessible.name: placeholder.text

                    Text {
                        id: placeholder
                        objectName: "palettePlaceholder"
                        visible: field.text === ""
                        text: qsTr("Search recordings, actions\u2026")
                        font: field.font
                        color: paletteView.theme.textTertiary
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: paletteView.theme.text
                opacity: 0.1
            }

            Flickable {
                id: list
                objectName: "paletteList"
                width: parent.width
                height: Math.min(contentHeight, 320)
                contentHeight: rowsColumn.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }

                Column {
                    id: rowsColumn
                    width: list.width
                    bottomPadding: 8

                    Text {
                        objectName: "paletteNoResults"
                        visible: rows.showsNoResults
                        width: parent.width
                        topPadding: 24
                        bottomPadding: 24
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("No results")
                        font: VondrelFonts.serifItalic(13, paletteView.zoom)
                        color: paletteView.theme.textTertiary
                    }

                    Repeater {
                        id: rowRepeater
                        model: rows

                        // Qt 6.4 cannot bind the delegates of a view a Loader makes to this
                        // file's ids, so they reach them unqualified.
                        // qmllint disable unqualified
                        PaletteRow {
                            width: rowsColumn.width
                            theme: paletteView.theme
                            zoom: paletteView.zoom
                            showsHeader: index === 0 || index === rows.recordingCount
                            selected: index === paletteView.selectedRow
                            onClicked: rows.choose(index)
                        }
                        // qmllint enable unqualified
                    }
                }
            }
        }
    }
}
