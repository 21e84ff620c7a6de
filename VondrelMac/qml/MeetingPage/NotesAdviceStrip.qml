import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The strip under a meeting's notes when notes made for it unasked were not
// written: why, in full, and beside it the control that mends the cause
// (the model hub or the settings) and one that tries again.
Rectangle {
    id: strip

    required property VondrelTheme theme
    required property string recordingID
    required property string text
    // "modelHub", "settings" or "" (no fix besides trying again).
    required property string fix
    required property string fixLabel
    property real zoomLevel: 1

    implicitHeight: Math.max(column.implicitHeight, 0) + 24
    radius: 10
    color: VondrelColors.withOpacity(VondrelColors.tomato, 0.05)
    border.width: 1
    border.color: VondrelColors.withOpacity(VondrelColors.tomato, 0.18)

    Row {
        x: 14
        y: 12
        width: strip.width - 28
        spacing: 10

        SymbolIcon {
            id: mark
            y: 2
            width: 13
            height: 13
            name: "exclamationmark.triangle.fill"
            color: VondrelColors.tomato
        }
        Column {
            id: column
            width: parent.width - mark.width - parent.spacing
            spacing: 8

            Text {
                objectName: "notesAdviceText"
                width: parent.width
                text: strip.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: VondrelFonts.sans(12, Font.Normal, strip.zoomLevel)
                color: strip.theme.textSecondary
            }
            Row {
                spacing: 8

                T.AbstractButton {
                    id: fixButton
                    objectName: "notesAdviceFix"
                    visible: strip.fix !== ""
                    focusPolicy: Qt.StrongFocus
                    text: strip.fixLabel
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    background: null
                    contentItem: PillButtonLabel {
                        theme: strip.theme
                        text: fixButton.text
                        iconName: strip.fix === "modelHub" ? "cpu" : "arrow.up.right"
                        zoomLevel: strip.zoomLevel
                    }
                    onClicked: {
                        if (strip.fix === "modelHub")
                            AppState.sheets.showModelHub = true
                        else
                            AppState.sheets.showSettings = true
                    }
                }
                T.AbstractButton {
                    id: retryButton
                    objectName: "notesAdviceRetry"
                    focusPolicy: Qt.StrongFocus
                    text: qsTr("Try Again")
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Write the notes again")
                    enabled: !AppState.processing.isEnhancing
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    background: null
                    contentItem: PillButtonLabel {
                        theme: strip.theme
                        text: retryButton.text
                        iconName: "sparkles"
                        zoomLevel: strip.zoomLevel
                    }
                    onClicked: AppState.processing.requestNotesRegeneration(strip.recordingID)
                }
            }
        }
    }
}
