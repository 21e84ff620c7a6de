import QtQuick
import VondrelCore
import VondrelMac

// The foot of both chat panels: a hairline, the scope picker across the
// width and the question row.
Rectangle {
    id: area

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property bool hasUsableTranscript

    objectName: "chatPanelInputArea"
    implicitHeight: column.implicitHeight
    color: theme.surfaceAlt

    Column {
        id: column
        width: area.width

        Rectangle {
            width: column.width
            height: 1
            color: area.theme.hairline
        }
        Item {
            width: column.width
            height: picker.height + 8

            ChatScopePicker {
                id: picker
                x: 12
                y: 8
                width: parent.width - 24
                theme: area.theme
                recordingID: area.recordingID
            }
        }
        Item {
            width: column.width
            height: field.implicitHeight + 20

            ChatQuestionField {
                id: field
                x: 12
                y: 10
                width: parent.width - 24
                inBar: false
                fontSize: 13
                horizontalPadding: 12
                verticalPadding: 9
                cornerRadius: 9
                sendSize: 22
                windowState: area.windowState
                theme: area.theme
                recordingID: area.recordingID
                hasUsableTranscript: area.hasUsableTranscript
            }
        }
    }
}
