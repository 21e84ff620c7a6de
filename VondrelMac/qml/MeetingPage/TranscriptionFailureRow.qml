import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The page's line for a meeting whose transcription failed (why, in words,
// and where the chosen model's files come from and go) or whose audio has
// no transcript, and Regenerate, which transcribes it again and then makes
// its notes.
Row {
    id: row

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property string text
    // Where the chosen transcription model comes from and where its files
    // go, for placing them by hand; "" shows no second line.
    property string placement: ""

    objectName: "transcriptionFailureRow"
    spacing: 10

    Column {
        readonly property real room: row.width - regenerate.width - row.spacing

        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            id: failureText
            objectName: "transcriptionFailureText"
            width: Math.min(implicitWidth, parent.room)
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: VondrelFonts.sans(12, Font.Normal, row.windowState.zoomLevel)
            color: VondrelColors.tomato
        }
        Text {
            id: placementText
            objectName: "transcriptionPlacementText"
            visible: row.placement !== ""
            width: Math.min(implicitWidth, parent.room)
            text: row.placement
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: VondrelFonts.sans(11, Font.Normal, row.windowState.zoomLevel)
            color: row.theme.textTertiary
        }
    }
    T.AbstractButton {
        id: regenerate
        objectName: "transcriptionFailureRegenerate"
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.StrongFocus
        text: "Regenerate"
        Accessible.role: Accessible.Button
        Accessible.name: "Transcribe again"
        implicitWidth: implicitContentWidth
        implicitHeight: implicitContentHeight
        contentItem: PillButtonLabel {
            theme: row.theme
            text: regenerate.text
            iconName: "sparkles"
            zoomLevel: row.windowState.zoomLevel
        }
        background: null
        onClicked: AppState.processing.requestNotesRegeneration(row.recordingID)
    }
}
