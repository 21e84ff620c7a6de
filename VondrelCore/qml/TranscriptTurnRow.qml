pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore

// One turn: speaker and time stamp in a 92-point column, then the text. With
// `tappable` the text is a button ("Click to play from …") that emits
// `tapped`; with `speakerTappable` the speaker label is one ("Click to
// reassign this speaker") that emits `speakerTapped`, and a doubtful speaker
// gets a dashed underline and the low-confidence badge.
Item {
    id: row

    property var turn: ({})
    property VondrelTheme theme: VondrelTheme {}
    property bool tappable: false
    property bool speakerTappable: false
    property bool isLowConfidence: false

    readonly property color speakerColor: theme.speakerColor(turn.speakerLocalID || 0)
    readonly property bool flagsDoubt: speakerTappable && isLowConfidence
    readonly property string turnHelp: tappable ? "Click to play from " + turn.timestamp : ""
    readonly property string speakerHelp: speakerTappable ? "Click to reassign this speaker" : ""

    signal tapped()
    signal speakerTapped()

    implicitHeight: Math.max(speakerColumn.height, turnText.height)

    Column {
        id: speakerColumn
        width: 92
        spacing: 2

        T.AbstractButton {
            id: speakerButton
            objectName: "speakerButton"
            anchors.right: parent.right
            enabled: row.speakerTappable
            focusPolicy: row.speakerTappable ? Qt.StrongFocus : Qt.NoFocus
            implicitWidth: speakerLine.implicitWidth
            implicitHeight: speakerLine.implicitHeight
            onClicked: row.speakerTapped()
            ToolTip.visible: hovered && row.speakerTappable
            ToolTip.delay: 600
            ToolTip.text: row.speakerHelp

            // The badge sits beside the name when both fit the column, and
            // under it when they do not, so the name is never cut off.
            // The content is made at once, which is wanted here.
            contentItem: Grid { // qmllint disable deferred-property-id
                id: speakerLine
                columns: row.flagsDoubt && speakerLabel.implicitWidth + 4 + badge.implicitWidth <= speakerColumn.width ? 2 : 1
                columnSpacing: 4
                rowSpacing: 2
                horizontalItemAlignment: Grid.AlignRight
                verticalItemAlignment: Grid.AlignVCenter

                Text {
                    id: speakerLabel
                    objectName: "speakerLabel"
                    textFormat: Text.PlainText
                    text: row.turn.speakerLabel || ""
                    font: VondrelFonts.sans(12.5, Font.DemiBold, 1)
                    color: row.speakerColor

                    Row {
                        objectName: "doubtUnderline"
                        visible: row.flagsDoubt
                        y: speakerLabel.baselineOffset + 2
                        width: speakerLabel.width
                        clip: true
                        spacing: 2
                        Repeater {
                            model: Math.ceil(speakerLabel.width / 5)
                            Rectangle {
                                width: 3
                                height: 1
                                color: row.speakerColor
                            }
                        }
                    }
                }

                LowConfidenceBadge {
                    id: badge
                    objectName: "lowConfidenceBadge"
                    visible: row.flagsDoubt
                }
            }

            HoverHandler {
                enabled: row.speakerTappable
                cursorShape: Qt.PointingHandCursor
            }
        }

        Text {
            anchors.right: parent.right
            textFormat: Text.PlainText
            text: row.turn.timestamp || ""
            font: VondrelFonts.mono(10.5, 1)
            color: row.theme.textSecondary
        }
    }

    T.AbstractButton {
        id: turnText
        objectName: "turnText"
        x: speakerColumn.width + 14
        width: row.width - x
        implicitHeight: label.implicitHeight
        enabled: row.tappable
        focusPolicy: row.tappable ? Qt.StrongFocus : Qt.NoFocus
        onClicked: row.tapped()
        PlainToolTip {
            text: row.turnHelp
            visible: turnText.hovered && row.tappable
            delay: 600
        }

        // The content is made at once, which is wanted here.
        contentItem: Text { // qmllint disable deferred-property-id
            id: label
            text: row.turn.text || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font: VondrelFonts.sans(13.5, Font.Normal, 1)
            color: row.turn.isLive ? row.theme.textSecondary : row.theme.text
        }

        HoverHandler {
            enabled: row.tappable
            cursorShape: Qt.PointingHandCursor
        }
    }
}
