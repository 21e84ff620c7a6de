pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// One message of a meeting's conversation: the text in a bubble as wide as
// the list, verbatim; an answer has a sparkles column before its bubble and
// its sources as chips under the text.
Item {
    id: row

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string role
    required property string text
    // Maps with recordingID, title and tag; empty for none.
    required property var citations
    readonly property bool isAnswer: role === "assistant"
    readonly property real zoom: windowState.zoomLevel

    objectName: "chatMessageRow"
    implicitHeight: Math.max(bubble.height, isAnswer ? 14 : 0)

    SymbolIcon {
        objectName: "answerMark"
        visible: row.isAnswer
        x: 4
        y: 2
        width: 12
        height: 12
        name: "sparkles"
        color: VondrelColors.lightAccent
    }

    Rectangle {
        id: bubble
        // An answer starts after its 20-point column and the row's 8.
        x: row.isAnswer ? 28 : 0
        width: row.width - x
        height: content.height + 20
        radius: 10
        color: row.isAnswer ? row.theme.surface : row.theme.card

        Column {
            id: content
            x: 10
            y: 10
            width: bubble.width - 20
            spacing: 6

            Text {
                objectName: "messageText"
                width: parent.width
                text: row.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: VondrelFonts.sans(13, Font.Normal, row.zoom)
                lineHeightMode: Text.FixedHeight
                lineHeight: fontMetrics.lineSpacing + 3
                color: row.isAnswer ? row.theme.textSecondary : row.theme.text

                FontMetrics {
                    id: fontMetrics
                    font: VondrelFonts.sans(13, Font.Normal, row.zoom)
                }
            }

            // Many sources scroll sideways inside the bubble.
            Flickable {
                objectName: "citationStrip"
                visible: row.citations.length > 0
                width: parent.width
                height: visible ? chips.height : 0
                contentWidth: chips.width
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Row {
                    id: chips
                    spacing: 4

                    Repeater {
                        model: row.citations

                        CitationChip {
                            required property var modelData
                            windowState: row.windowState
                            title: modelData.title
                            recordingID: modelData.recordingID
                        }
                    }
                }
            }
        }
    }
}
