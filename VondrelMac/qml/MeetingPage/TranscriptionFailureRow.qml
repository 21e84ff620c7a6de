import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The page's line for a meeting whose transcription failed (why, in words)
// or whose audio has no transcript, and Regenerate, which transcribes it
// again and then makes its notes.
Row {
    id: row

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property string text

    objectName: "transcriptionFailureRow"
    spacing: 10

    Text {
        objectName: "transcriptionFailureText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width - regenerate.width - row.spacing)
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: VondrelFonts.sans(12, Font.Normal, row.windowState.zoomLevel)
        color: VondrelColors.tomato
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
