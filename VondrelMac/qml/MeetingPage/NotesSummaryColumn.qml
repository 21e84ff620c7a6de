import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The AI summary beside the notes: its heading, the Regenerate and Share
// pills with the on-device badge, and the summary's editor with the lines
// the user changed marked.
Item {
    id: column

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property string enhancedNotes
    required property list<int> editedLines
    required property string badgeModelName
    required property bool hasSpeech

    readonly property bool isEnhancing: AppState.processing.isEnhancing

    Column {
        id: header
        width: column.width
        spacing: 6

        Text {
            objectName: "summaryLabel"
            text: "AI SUMMARY"
            font: VondrelFonts.tracked(VondrelFonts.mono(10, column.windowState.zoomLevel), 1)
            color: VondrelColors.tomato
        }

        // Centred on one another: an opened badge takes the pills along.
        Row {
            objectName: "summaryActions"
            spacing: 6

            T.AbstractButton {
                id: regenerate
                objectName: "regenerateButton"
                anchors.verticalCenter: parent.verticalCenter
                enabled: !column.isEnhancing && !AppState.knowledge.isDraftingEmail && column.hasSpeech
                focusPolicy: Qt.StrongFocus
                text: AppState.processing.summarizingRecordingID === column.recordingID ? "Generating\u2026" : "Regenerate"
                Accessible.role: Accessible.Button
                Accessible.name: text
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                contentItem: PillButtonLabel {
                    theme: column.theme
                    text: regenerate.text
                    iconName: "sparkles"
                    zoomLevel: column.windowState.zoomLevel
                }
                background: null
                onClicked: AppState.processing.requestNotesRegeneration(column.recordingID)
            }

            // Toggles this meeting's share popover, which hangs under it.
            T.AbstractButton {
                id: share
                objectName: "shareButton"
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.StrongFocus
                text: "Share"
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                // The help is up (tests read it here).
                readonly property bool helpShown: ToolTip.visible
                readonly property ShareMenu menu: shareMenu
                Accessible.role: Accessible.Button
                Accessible.name: "Share summary"
                ToolTip.text: "Share summary"
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 600
                contentItem: PillButtonLabel {
                    objectName: "shareLabel"
                    theme: column.theme
                    text: share.text
                    iconName: "square.and.arrow.up"
                    zoomLevel: column.windowState.zoomLevel
                }
                background: null
                onClicked: column.windowState.showShareMenu =
                    column.windowState.showShareMenu === column.recordingID ? "" : column.recordingID

                ShareMenu {
                    id: shareMenu
                    windowState: column.windowState
                    theme: column.theme
                    recordingID: column.recordingID
                }
            }

            OnDeviceBadge {
                objectName: "onDeviceBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: column.badgeModelName !== ""
                modelName: column.badgeModelName
                // What the header menu's Network Activity does.
                openNetworkLogHandler: function() { AppState.sheets.showNetworkActivity = true }
            }
        }
    }

    NotesEditor {
        objectName: "summaryEditor"
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: column.width
        theme: column.theme
        storedText: column.enhancedNotes
        editedLines: column.editedLines
        placeholder: ""
        onEdited: text => AppState.library.updateEnhancedNotes(text, column.recordingID)
    }
}
