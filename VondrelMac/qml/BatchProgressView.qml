pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The floating panel of a folder import: a line per file with its status, how
// many files are through, and Cancel while the batch runs or Done once every
// file is done or failed. It keeps no state of its own.
Rectangle {
    id: panel

    // What the panel shows and calls: the queue, whether it is finished, the
    // flag that shows the panel, cancelBatch() and clearBatchQueue().
    property ProcessingArea batch: AppState.processing
    property bool isDark: false

    readonly property BatchQueueModel queue: batch ? batch.batchQueue : null
    readonly property int itemCount: queue ? queue.count : 0
    readonly property int finishedCount: queue ? queue.finishedCount : 0
    readonly property real progress: itemCount === 0 ? 0 : finishedCount / itemCount
    readonly property bool isFinished: batch ? batch.isBatchFinished : false

    readonly property color mutedInk: isDark ? VondrelColors.nightInkMuted : VondrelColors.inkMuted
    readonly property color deepFill: isDark ? VondrelColors.nightCard : VondrelColors.paperDeep

    // The symbol, colour and text of a line, and whether it spins.
    function presentation(status: string, errorMessage: string): var {
        switch (status) {
        case "copying":
            return { symbol: "doc.on.doc", color: VondrelColors.mustard, text: "Copying\u2026", running: true }
        case "transcribing":
            return { symbol: "waveform", color: VondrelColors.mustard, text: "Transcribing\u2026", running: true }
        case "summarizing":
            return { symbol: "sparkles", color: VondrelColors.mustard, text: "Summarizing\u2026", running: true }
        case "done":
            return { symbol: "checkmark.circle.fill", color: VondrelColors.mint, text: "Done", running: false }
        case "error":
            return { symbol: "exclamationmark.triangle.fill", color: VondrelColors.tomato,
                text: errorMessage !== "" ? errorMessage : "Error", running: false }
        default:
            return { symbol: "clock", color: panel.mutedInk, text: "Queued", running: false }
        }
    }

    function finish() {
        panel.batch.showBatchProgress = false
        panel.batch.clearBatchQueue()
    }

    function semibold(font: font): font {
        font.weight = Font.DemiBold
        return font
    }

    width: 340
    implicitHeight: stack.implicitHeight + 32
    radius: 12
    color: isDark ? VondrelColors.nightSurface : VondrelColors.paper

    RisoShadow {
        color: VondrelColors.mustard
        offset: 5
        cornerRadius: 12
    }

    Column {
        id: stack
        x: 16
        y: 16
        width: panel.width - 32
        spacing: 14

        RowLayout {
            width: parent.width
            Text {
                text: qsTr("BATCH IMPORT")
                font: panel.semibold(VondrelFonts.tracked(VondrelFonts.mono(11, 1), 1.5))
                color: VondrelColors.mustard
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "batchCount"
                textFormat: Text.PlainText
                text: qsTr("%1/%2").arg(panel.finishedCount).arg(panel.itemCount)
                font: VondrelFonts.mono(12, 1)
                color: panel.mutedInk
            }
        }

        Rectangle {
            width: parent.width
            height: 6
            radius: 3
            color: panel.deepFill
            Rectangle {
                objectName: "batchProgressFill"
                width: parent.width * panel.progress
                height: parent.height
                radius: 3
                color: VondrelColors.mustard
                Behavior on width {
                    NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
                }
            }
        }

        Flickable {
            id: list
            objectName: "batchList"
            width: parent.width
            height: Math.min(contentHeight, 240)
            contentWidth: width
            contentHeight: lines.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Shown whenever there are more lines than the list shows.
            ScrollBar.vertical: ScrollBar {
                id: bar
                objectName: "batchScrollBar"
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            Column {
                id: lines
                // Clear of the scroll bar while it shows.
                width: list.width - (bar.policy === ScrollBar.AlwaysOn ? bar.width + 2 : 0)
                spacing: 8
                Repeater {
                    objectName: "batchLines"
                    model: panel.queue
                    Rectangle {
                        id: line
                        required property string fileName
                        required property string status
                        required property string errorMessage
                        readonly property var look: panel.presentation(status, errorMessage)

                        objectName: "batchLine"
                        width: lines.width
                        height: row.implicitHeight + 8
                        radius: 6
                        color: look.running ? panel.deepFill : "transparent"

                        // A status that would crowd the file name out (a
                        // long reason) goes on a line of its own below it,
                        // wrapped, so that both show whole.
                        readonly property bool statusBelow: statusMetrics.advanceWidth > row.width / 2
                        TextMetrics {
                            id: statusMetrics
                            font: statusText.font
                            text: line.look.text
                        }

                        Item {
                            id: row
                            x: 8
                            width: parent.width - 16
                            anchors.verticalCenter: parent.verticalCenter
                            implicitHeight: line.statusBelow ? top.implicitHeight + 2 + statusText.implicitHeight
                                                             : top.implicitHeight
                            RowLayout {
                                id: top
                                width: parent.width
                                spacing: 10
                                Item {
                                    implicitWidth: 16
                                    implicitHeight: 12
                                    SymbolIcon {
                                        objectName: "statusIcon"
                                        anchors.centerIn: parent
                                        width: 12
                                        height: 12
                                        name: line.look.symbol
                                        color: line.look.color
                                    }
                                }
                                Text {
                                    id: nameText
                                    objectName: "fileName"
                                    Layout.fillWidth: true
                                    text: line.fileName
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideMiddle
                                    font: VondrelFonts.sans(12, Font.Normal, 1)
                                    color: panel.isDark ? VondrelColors.nightInk : VondrelColors.ink
                                }
                                Item {
                                    visible: line.look.running
                                    implicitWidth: 16
                                    implicitHeight: 16
                                    Spinner {
                                        objectName: "lineSpinner"
                                        anchors.centerIn: parent
                                        width: 8
                                        height: 8
                                        color: line.look.color
                                    }
                                }
                                // Where the status stands when it fits beside the name.
                                Item {
                                    id: statusSlot
                                    visible: !line.statusBelow
                                    implicitWidth: Math.ceil(statusMetrics.advanceWidth)
                                    implicitHeight: statusText.implicitHeight
                                }
                            }
                            Text {
                                id: statusText
                                objectName: "statusText"
                                x: line.statusBelow ? nameText.x : statusSlot.x
                                y: line.statusBelow ? top.height + 2 : statusSlot.y
                                width: line.statusBelow ? row.width - nameText.x : statusSlot.width
                                text: line.look.text
                                textFormat: Text.PlainText
                                wrapMode: line.statusBelow ? Text.Wrap : Text.NoWrap
                                font: VondrelFonts.mono(11, 1)
                                color: line.look.color
                            }
                        }
                    }
                }
            }
        }

        AbstractButton {
            id: button
            objectName: "batchButton"
            width: parent.width
            topPadding: 6
            bottomPadding: 6
            onClicked: panel.isFinished ? panel.finish() : panel.batch.cancelBatch()

            contentItem: Text {
                text: panel.isFinished ? qsTr("Done") : qsTr("Cancel")
                horizontalAlignment: Text.AlignHCenter
                font: VondrelFonts.sans(12, panel.isFinished ? Font.Bold : Font.Medium, 1)
                color: panel.isFinished ? (panel.isDark ? VondrelColors.ink : VondrelColors.paper)
                                        : (panel.isDark ? VondrelColors.nightInkSoft : VondrelColors.inkSoft)
            }
            background: Rectangle {
                radius: 8
                color: panel.isFinished ? VondrelColors.mustard : panel.deepFill
                InkBorder {
                    cornerRadius: 8
                    borderWidth: 1.5
                    isDark: panel.isDark
                }
            }
        }
    }

    InkBorder {
        cornerRadius: 12
        borderWidth: 2
        isDark: panel.isDark
    }
}
