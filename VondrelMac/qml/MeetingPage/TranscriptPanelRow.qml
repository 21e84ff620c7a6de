import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// One turn of the transcript panel: its time, its speaker (a button that
// opens the rename sheet) and its text. A click on the text seeks there once
// the double-click interval has passed, so a double click edits the text in
// place without seeking; Return stores the edit, Escape drops it.
Rectangle {
    id: row
    objectName: "transcriptPanelRow"

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property TranscriptPanelModel panelModel
    // The turn: TranscriptTurn's JSON keys.
    required property var item
    property bool highlighted: false
    // The speaker column's width, the same on every row of the panel.
    property real speakerColumnWidth: 70

    readonly property real zoom: windowState.zoomLevel
    readonly property bool editing: windowState.editingTurnID !== "" && windowState.editingTurnID === item.id

    implicitHeight: Math.max(timeLabel.implicitHeight + 2, speakerButton.implicitHeight, textSlot.implicitHeight) + 16
    radius: 6
    color: highlighted ? Qt.rgba(VondrelColors.lightAccent.r, VondrelColors.lightAccent.g, VondrelColors.lightAccent.b, 0.08)
                       : "transparent"

    function beginEditing() {
        pendingSeek.stop()
        windowState.editingTurnText = item.text
        windowState.editingTurnID = item.id
    }

    function commitEdit() {
        AppState.library.updateTranscriptTurn(panelModel.recordingID, item.id, windowState.editingTurnText)
        windowState.editingTurnID = ""
    }

    function cancelEdit() {
        windowState.editingTurnID = ""
    }

    Rectangle {
        objectName: "rowRule"
        width: parent.width
        height: 1
        color: row.theme.hairline
    }

    // A second click within the interval makes it a double click.
    Timer {
        id: pendingSeek
        objectName: "pendingSeek"
        interval: Qt.styleHints.mouseDoubleClickInterval // qmllint disable type
        onTriggered: row.panelModel.seek(row.item.startSec)
    }

    Text {
        id: timeLabel
        objectName: "turnTime"
        x: 4
        y: 8 + 2
        width: 40
        horizontalAlignment: Text.AlignRight
        textFormat: Text.PlainText
        text: row.item.timestamp
        font: VondrelFonts.mono(10, row.zoom)
        color: row.highlighted ? VondrelColors.lightAccent : row.theme.textTertiary
    }

    T.AbstractButton {
        id: speakerButton
        objectName: "turnSpeakerButton"
        x: timeLabel.x + timeLabel.width + 12
        y: 8
        width: row.speakerColumnWidth
        implicitHeight: speakerText.implicitHeight
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: speakerText.text
        onClicked: row.panelModel.beginRenameSpeaker(row.item.id)

        // The label is made at once, which is wanted here.
        contentItem: Text { // qmllint disable deferred-property-id
            id: speakerText
            textFormat: Text.PlainText
            text: row.item.speakerLabel
            // Whole: a name wider than the column wraps, at a word if it can.
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font: VondrelFonts.sans(12, Font.Medium, row.zoom)
            color: row.theme.speakerColor(row.item.speakerLocalID)
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    Item {
        id: textSlot
        x: speakerButton.x + speakerButton.width + 12
        y: 8
        width: row.width - x - 4
        implicitHeight: row.editing ? editorSlot.implicitHeight + 12 : reading.implicitHeight

        Text {
            id: reading
            objectName: "turnText"
            visible: !row.editing
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: row.item.text
            font: VondrelFonts.serif(14.5, row.zoom)
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(fontInfo.pixelSize * 1.2) + 4
            color: row.highlighted ? row.theme.text : row.theme.textSecondary

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: pendingSeek.restart()
                onDoubleClicked: row.beginEditing()
            }
        }

        Rectangle {
            visible: row.editing
            anchors.fill: parent
            radius: 6
            color: row.theme.surface
            border.width: 1
            border.color: Qt.rgba(VondrelColors.lightAccent.r, VondrelColors.lightAccent.g, VondrelColors.lightAccent.b, 0.5)
        }

        // Qt 6.4 cannot bind a Loader's component to this file's ids, so
        // the editor reaches them unqualified.
        // qmllint disable unqualified
        Loader {
            id: editorSlot
            active: row.editing
            x: 6
            y: 6
            width: parent.width - 12
            sourceComponent: TextEdit {
                objectName: "turnEditor"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: row.windowState.editingTurnText
                font: VondrelFonts.serif(14.5, row.zoom)
                color: row.theme.text
                selectByMouse: true
                focus: true
                Component.onCompleted: {
                    forceActiveFocus()
                    cursorPosition = length
                }
                onTextChanged: {
                    if (row.windowState.editingTurnText !== text)
                        row.windowState.editingTurnText = text
                }
                Keys.onReturnPressed: row.commitEdit()
                Keys.onEnterPressed: row.commitEdit()
                Keys.onEscapePressed: row.cancelEdit()
            }
        }
        // qmllint enable unqualified
    }
}
