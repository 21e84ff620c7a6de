import QtQuick
import VondrelCore

// One entry of the command palette, a recording or an action, with its
// section's header above it when it is the section's first.
Column {
    id: entry

    required property VondrelTheme theme
    property real zoom: 1
    required property bool showsHeader
    property bool selected: false
    required property int index
    required property string kind
    required property string section
    required property string title
    required property string detail
    required property string icon
    required property string shortcut

    readonly property bool isRecording: kind === "recording"

    signal clicked()

    Text {
        objectName: "paletteSectionHeader"
        visible: entry.showsHeader
        leftPadding: 18
        rightPadding: 18
        topPadding: 10
        bottomPadding: 4
        text: entry.section
        textFormat: Text.PlainText
        font: VondrelFonts.tracked(VondrelFonts.mono(9, entry.zoom), 0.8)
        color: entry.theme.textTertiary
    }

    OverlayRowButton {
        objectName: entry.isRecording ? "paletteRecordingRow" : "paletteActionRow"
        width: entry.width
        theme: entry.theme
        selected: entry.selected
        text: entry.title
        leftPadding: 18
        rightPadding: 18
        topPadding: 7
        bottomPadding: 7
        onClicked: entry.clicked()

        contentItem: Row {
            spacing: 10

            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                SymbolIcon {
                    anchors.centerIn: parent
                    width: 11
                    height: 11
                    name: entry.icon
                    color: entry.isRecording ? entry.theme.textTertiary : VondrelColors.lightAccent
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                // Beside the symbol and the key badge (the row's third child);
                // ids cannot be used in a deferred content item.
                width: parent.width - 28 - (entry.shortcut !== "" ? parent.children[2].width + 10 : 0)
                spacing: 1

                Text {
                    objectName: "paletteRowTitle"
                    width: parent.width
                    text: entry.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: VondrelFonts.sans(13, entry.isRecording ? Font.Medium : Font.Normal, entry.zoom)
                    color: entry.theme.text
                }
                Text {
                    objectName: "paletteRowDetail"
                    visible: entry.isRecording
                    text: entry.detail
                    textFormat: Text.PlainText
                    font: VondrelFonts.mono(10, entry.zoom)
                    color: entry.theme.textTertiary
                }
            }
            KeyCap {
                objectName: "paletteShortcut"
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.shortcut !== ""
                radius: 3
                color: entry.theme.surface
                text: entry.shortcut
                font: VondrelFonts.mono(10, entry.zoom)
                textColor: entry.theme.textTertiary
            }
        }
    }
}
