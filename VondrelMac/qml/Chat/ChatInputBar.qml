import QtQuick
import VondrelCore
import VondrelMac

// The foot of a meeting's page: in the bottom layout the conversation as a
// strip (at most 300 high) that slides up over a hairline, then the row of
// chat controls.
Column {
    id: bar

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property bool hasUsableTranscript
    readonly property int messageCount: AppState.knowledge.chatMessages.count
    readonly property bool showsStrip: ChatRules.conversationPlace(windowState.chatMode, windowState.inlineChatExpanded,
        messageCount) === "bar"

    objectName: "chatInputBar"
    spacing: 0

    Rectangle {
        id: strip
        objectName: "chatStrip"
        width: bar.width
        height: bar.showsStrip ? Math.min(300, list.columnHeight) : 0
        visible: height > 0
        opacity: bar.showsStrip ? 1 : 0
        color: bar.theme.surfaceAlt
        clip: true

        Behavior on height {
            NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
        }
        Behavior on opacity {
            NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
        }

        // Held at its full height against the bottom edge, so that a lower
        // strip shows it rising from there.
        MeetingChatList {
            id: list
            objectName: "chatStripList"
            y: strip.height - height
            width: strip.width
            height: Math.min(300, columnHeight)
            windowState: bar.windowState
            theme: bar.theme
            recordingID: bar.recordingID
        }
    }

    Rectangle {
        width: bar.width
        height: 1
        color: bar.theme.hairline
    }

    Rectangle {
        width: bar.width
        height: controls.implicitHeight + 20
        color: bar.theme.background

        ChatBarControls {
            id: controls
            x: 16
            y: 10
            width: parent.width - 32
            windowState: bar.windowState
            theme: bar.theme
            recordingID: bar.recordingID
            hasUsableTranscript: bar.hasUsableTranscript
            messageCount: bar.messageCount
        }
    }
}
