import QtQuick
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The chat as a side panel beside the page: "Ask Vondrel" with its close
// button, the conversation (or an invitation) and the question area.
ColumnLayout {
    id: panel

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property bool hasUsableTranscript
    readonly property real zoom: windowState.zoomLevel

    objectName: "inlineChatPanel"
    spacing: 0

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: header.implicitHeight + 24

        RowLayout {
            id: header
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter

            Text {
                text: "Ask Vondrel"
                font: VondrelFonts.serifItalic(18, panel.zoom)
                color: panel.theme.text
                Layout.fillWidth: true
            }
            PanelCloseButton {
                objectName: "closeChatButton"
                text: "Close chat"
                size: 26
                iconSize: 11
                theme: panel.theme
                onClicked: {
                    panel.windowState.inlineChatExpanded = ChatRules.expandedAfter("closeSidePanel", panel.windowState.chatMode,
                        panel.windowState.inlineChatExpanded)
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: panel.theme.hairline
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        MeetingChatList {
            objectName: "sideChatList"
            anchors.fill: parent
            visible: count > 0
            windowState: panel.windowState
            theme: panel.theme
            recordingID: panel.recordingID
        }
        ChatEmptyNotice {
            objectName: "sideChatEmpty"
            visible: AppState.knowledge.chatMessages.count === 0
            anchors.centerIn: parent
            width: parent.width - 32
            theme: panel.theme
            zoom: panel.zoom
            heading: "Ask questions about this meeting"
        }
    }

    ChatPanelInputArea {
        Layout.fillWidth: true
        windowState: panel.windowState
        theme: panel.theme
        recordingID: panel.recordingID
        hasUsableTranscript: panel.hasUsableTranscript
    }
}
