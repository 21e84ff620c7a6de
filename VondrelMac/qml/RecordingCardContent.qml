import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// What a library card shows inside its frame: the source and when, the
// title, the duration and, while something is done with the recording, a
// status line. While `editing`, a field stands in for the title: Return
// stores the typed title, Escape or leaving the field keeps the old one.
Column {
    id: content

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property string title
    required property string source
    // When, as the library tells it (the day, then the stored clock time).
    required property string whenText
    required property string durationLabel
    property bool editing: false
    readonly property real zoom: windowState.zoomLevel
    readonly property string statusText: RecordingCardRules.statusText(recordingID,
        AppState.processing.transcriptionStatuses, AppState.processing.summarizingRecordingID)

    // The field closed, after a store or without one.
    signal editingFinished()

    spacing: 6

    // Why the last transcription failed, while no status line shows.
    readonly property string failureText: RecordingCardRules.failureText(statusText,
        AppState.processing.transcriptionFailures[recordingID])

    Item {
        objectName: "cardSourceLine"
        width: content.width
        height: Math.max(pill.implicitHeight, time.implicitHeight)

        SourcePill {
            id: pill
            objectName: "cardSourcePill"
            anchors.verticalCenter: parent.verticalCenter
            source: RecordingCardRules.sourceWord(content.source)
        }
        Text {
            id: time
            objectName: "cardRelativeTime"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: content.whenText
            textFormat: Text.PlainText
            font: VondrelFonts.mono(10, content.zoom)
            color: content.theme.textTertiary
        }
    }

    // qmllint disable unqualified
    // Made again for every title, so that a new title starts with a fresh
    // shimmer rather than one in the middle of a pass.
    Item {
        objectName: "cardTitleBox"
        width: content.width
        height: titles.count > 0 ? titles.itemAt(0).implicitHeight : 0
        visible: !content.editing

        Repeater {
            id: titles
            model: [content.title]

            Item {
                id: titleItem
                required property string modelData
                objectName: "card-title-" + modelData
                width: content.width
                implicitHeight: titleText.implicitHeight
                height: implicitHeight

                Text {
                    id: titleText
                    objectName: "cardTitle"
                    width: parent.width
                    text: titleItem.modelData
                    textFormat: Text.PlainText
                    font: VondrelFonts.serifItalic(20, content.zoom)
                    color: content.theme.text
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                TitleRenameShimmer {
                    objectName: "cardTitleShimmer"
                    anchors.fill: titleText
                    title: titleText
                    isActive: AppState.processing.renamingRecordingIDs.indexOf(content.recordingID) >= 0
                }
            }
        }
    }

    // qmllint enable unqualified

    TextField {
        id: editor
        objectName: "cardTitleEditor"
        width: content.width
        visible: content.editing
        font: VondrelFonts.serifItalic(20, content.zoom)
        color: content.theme.text
        Accessible.name: "Title"

        onAccepted: {
            AppState.library.renameRecording(content.recordingID, text)
            content.editingFinished()
        }
        Keys.onEscapePressed: content.editingFinished()
        onActiveFocusChanged: {
            if (!activeFocus && content.editing)
                content.editingFinished()
        }
    }

    onEditingChanged: {
        if (!editing)
            return
        editor.text = title
        editor.selectAll()
        editor.forceActiveFocus()
    }

    Text {
        objectName: "cardDuration"
        text: content.durationLabel
        textFormat: Text.PlainText
        font: VondrelFonts.sans(11, Font.Normal, content.zoom)
        color: content.theme.textSecondary
    }

    Row {
        objectName: "cardStatusLine"
        visible: content.statusText !== ""
        spacing: 6

        Item {
            width: 12
            height: 12
            anchors.verticalCenter: parent.verticalCenter

            Spinner {
                anchors.centerIn: parent
                width: 20
                height: 20
                scale: 0.5
                color: VondrelColors.tomato
                running: parent.parent.visible
            }
        }
        Text {
            objectName: "cardStatusText"
            anchors.verticalCenter: parent.verticalCenter
            text: content.statusText
            textFormat: Text.PlainText
            font: VondrelFonts.sans(12, Font.Normal, content.zoom)
            color: VondrelColors.tomato
            maximumLineCount: 1
        }
    }

    Text {
        objectName: "cardFailureLine"
        width: content.width
        visible: content.failureText !== ""
        text: content.failureText
        textFormat: Text.PlainText
        font: VondrelFonts.sans(12, Font.Normal, content.zoom)
        color: VondrelColors.tomato
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
