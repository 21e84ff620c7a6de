import QtQuick
import VondrelCore
import VondrelMac

// Stands in for the transcription line until it arrives.
Item {
    id: row

    required property MainWindowState windowState
    required property VondrelTheme theme
    property string text: ""

    objectName: "transcriptionStatusRow"
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        text: row.text
        color: row.theme.textSecondary
    }
}
