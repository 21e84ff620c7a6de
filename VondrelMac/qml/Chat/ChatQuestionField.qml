import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// A question field and, while the question is not blank, its send button.
// Every field edits the state's one question text. Asking from the bar opens
// the conversation; asking from a panel leaves the layout as it is.
RowLayout {
    id: row

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property bool hasUsableTranscript
    // Whether this is the bar's field (else a panel's).
    property bool inBar: true
    property real fontSize: 14
    property real horizontalPadding: 14
    property real verticalPadding: 10
    property real cornerRadius: 10
    property real sendSize: 24
    // An answer for this meeting is pending; another meeting's leaves the field free.
    readonly property bool isChatting: ChatRules.isChattingAbout(AppState.knowledge.chattingRecordingIDs, recordingID)
    readonly property alias field: field

    spacing: 8

    function ask() {
        if (!ChatRules.ask(row.recordingID) || !row.inBar)
            return
        row.windowState.inlineChatExpanded = ChatRules.expandedAfter("askFromBar", row.windowState.chatMode, row.windowState.inlineChatExpanded)
    }

    TextField {
        id: field
        objectName: row.inBar ? "chatBarField" : "chatPanelField"
        Layout.fillWidth: true
        text: AppState.knowledge.chatInput
        placeholderText: ChatRules.placeholder(AppState.knowledge.chatScope)
        placeholderTextColor: row.theme.textTertiary
        enabled: ChatRules.questionFieldEnabled(row.hasUsableTranscript, row.isChatting)
        font: VondrelFonts.sans(row.fontSize, Font.Normal, row.windowState.zoomLevel)
        color: row.theme.text
        leftPadding: row.horizontalPadding
        rightPadding: row.horizontalPadding
        topPadding: row.verticalPadding
        bottomPadding: row.verticalPadding
        selectByMouse: true
        Accessible.name: placeholderText
        background: Rectangle {
            radius: row.cornerRadius
            color: row.theme.surface
            border.width: 1
            border.color: row.theme.hairline
            opacity: field.enabled ? 1 : 0.6
        }
        onTextEdited: AppState.knowledge.chatInput = text
        onAccepted: row.ask()
    }

    AbstractButton {
        objectName: row.inBar ? "chatSendButton" : "chatPanelSendButton"
        visible: ChatRules.showsSendButton(AppState.knowledge.chatInput)
        enabled: ChatRules.sendButtonEnabled(row.isChatting)
        implicitWidth: row.sendSize
        implicitHeight: row.sendSize
        focusPolicy: Qt.StrongFocus
        text: "Send"
        Accessible.role: Accessible.Button
        Accessible.name: text
        opacity: enabled ? 1 : 0.4
        contentItem: SymbolIcon {
            name: "arrow.up.circle.fill"
            color: VondrelColors.lightAccent
        }
        background: null
        onClicked: row.ask()

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
