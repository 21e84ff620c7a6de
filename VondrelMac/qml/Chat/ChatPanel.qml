import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The chat in place of the meeting's body: "Ask Vondrel" over the meeting's
// title with a way back to the notes, the conversation (or an invitation)
// and the question area.
Rectangle {
    id: panel

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property string title
    required property bool hasUsableTranscript
    readonly property real zoom: windowState.zoomLevel

    objectName: "chatPanel"
    color: theme.background

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: header.implicitHeight + 32

            RowLayout {
                id: header
                x: 32
                width: parent.width - 64
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Column {
                    Layout.fillWidth: true
                    spacing: 2

                    Text {
                        text: "Ask Vondrel"
                        font: VondrelFonts.serifItalic(20, panel.zoom)
                        color: panel.theme.text
                    }
                    Text {
                        objectName: "chatPanelTitle"
                        width: parent.width
                        text: panel.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: VondrelFonts.sans(12, Font.Normal, panel.zoom)
                        color: panel.theme.textTertiary
                    }
                }
                AbstractButton {
                    id: back
                    objectName: "backToNotesButton"
                    text: "Back to notes"
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 6
                    bottomPadding: 6
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    background: Rectangle {
                        radius: 7
                        color: panel.theme.surface
                        border.width: 1
                        border.color: panel.theme.hairline
                    }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: back.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font: VondrelFonts.sans(12, Font.Medium, panel.zoom)
                        color: panel.theme.textSecondary
                    }
                    onClicked: {
                        panel.windowState.inlineChatExpanded = ChatRules.expandedAfter("backToNotes", panel.windowState.chatMode,
                            panel.windowState.inlineChatExpanded)
                    }

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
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
                objectName: "fullChatList"
                anchors.fill: parent
                visible: count > 0
                windowState: panel.windowState
                theme: panel.theme
                recordingID: panel.recordingID
            }
            ChatEmptyNotice {
                objectName: "fullChatEmpty"
                visible: AppState.knowledge.chatMessages.count === 0
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 420)
                theme: panel.theme
                zoom: panel.zoom
                symbolSize: 32
                headingSize: 14
                heading: "Ask anything about this meeting"
                detail: "Type below to start a conversation with Vondrel about the transcript."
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
}
