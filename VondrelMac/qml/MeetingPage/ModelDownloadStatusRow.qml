import QtQuick
import VondrelCore
import VondrelMac

// One line under the recording card while a speech model downloads: a small
// spinner and the status. The text keeps its size whatever the zoom.
Row {
    id: row

    required property VondrelTheme theme
    required property string text

    objectName: "modelDownloadStatusRow"
    spacing: 6

    Spinner {
        objectName: "downloadSpinner"
        anchors.verticalCenter: parent.verticalCenter
        // Half its usual size.
        width: 8
        height: 8
        color: VondrelColors.lightTextTertiary
    }
    Text {
        objectName: "downloadStatusText"
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        textFormat: Text.PlainText
        font: VondrelFonts.sans(11, Font.Normal, 1)
        color: VondrelColors.lightTextTertiary
    }
}
