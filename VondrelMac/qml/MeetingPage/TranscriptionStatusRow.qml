import QtQuick
import VondrelCore
import VondrelMac

// The page's line while its meeting is being transcribed: a small spinner
// and the pipeline's status in italics, wrapped, growing with the zoom.
Row {
    id: row

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string text
    // The width the line may take; it wraps beyond it (0: no limit).
    property real availableWidth: 0

    objectName: "transcriptionStatusRow"
    spacing: 8

    Spinner {
        objectName: "transcriptionSpinner"
        anchors.verticalCenter: parent.verticalCenter
        // At 0.6 of its usual size.
        width: 16 * 0.6
        height: 16 * 0.6
        color: row.theme.textTertiary
    }
    Text {
        objectName: "transcriptionStatusText"
        anchors.verticalCenter: parent.verticalCenter
        // A failure's status says what to do, in full.
        width: row.availableWidth > 0 ? Math.min(implicitWidth, row.availableWidth - 16 * 0.6 - row.spacing) : implicitWidth
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: {
            const font = VondrelFonts.sans(12, Font.Normal, row.windowState.zoomLevel)
            font.italic = true
            return font
        }
        color: row.theme.textTertiary
    }
}
