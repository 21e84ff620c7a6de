pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The chat bar's row: the layout picker, the scope picker, the conversation
// toggle (bottom layout with messages), the bottom layout's question field
// (else a space) and the follow-up e-mail button.
RowLayout {
    id: controls

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property bool hasUsableTranscript
    required property int messageCount
    readonly property real zoom: windowState.zoomLevel
    readonly property var modes: [
        {mode: "bottom", symbol: "rectangle.bottomhalf.inset.filled", label: "Bottom"},
        {mode: "sidebar", symbol: "rectangle.righthalf.inset.filled", label: "Sidebar"},
        {mode: "full", symbol: "rectangle.inset.filled", label: "Full"},
    ]

    objectName: "chatBarControls"
    spacing: 10

    function choose(mode: string) {
        const event = mode === "bottom" ? "chooseBottom" : mode === "sidebar" ? "chooseSidebar" : "chooseFull"
        const from = windowState.chatMode
        const expanded = windowState.inlineChatExpanded
        windowState.chatMode = ChatRules.chatModeAfter(event, from, expanded)
        windowState.inlineChatExpanded = ChatRules.expandedAfter(event, from, expanded)
    }

    Rectangle {
        objectName: "chatModePicker"
        implicitWidth: modeRow.implicitWidth + 8
        implicitHeight: modeRow.implicitHeight + 6
        radius: 6
        color: controls.theme.surface

        Row {
            id: modeRow
            anchors.centerIn: parent
            spacing: 2

            Repeater {
                model: controls.modes

                AbstractButton {
                    id: modeButton

                    required property var modelData
                    readonly property bool isCurrent: controls.windowState.chatMode === modelData.mode

                    objectName: "chatModeButton_" + modelData.mode
                    implicitWidth: 24
                    implicitHeight: 24
                    text: modelData.label
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    PlainToolTip {
                        text: modeButton.text
                        visible: modeButton.hovered
                        delay: 600
                    }
                    background: null
                    contentItem: Item {
                        SymbolIcon {
                            anchors.centerIn: parent
                            width: 11
                            height: 11
                            name: modeButton.modelData.symbol
                            color: modeButton.isCurrent ? VondrelColors.lightAccent : controls.theme.textTertiary
                        }
                    }
                    onClicked: controls.choose(modelData.mode)
                }
            }
        }
    }

    ChatScopePicker {
        Layout.preferredWidth: 200
        theme: controls.theme
        recordingID: controls.recordingID
    }

    AbstractButton {
        objectName: "chatConversationToggle"
        visible: ChatRules.showsConversationToggle(controls.windowState.chatMode, controls.messageCount)
        implicitWidth: 32
        implicitHeight: 32
        text: "Conversation"
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        background: Rectangle {
            radius: 7
            color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.1)
        }
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                width: 14
                height: 14
                name: "bubble.left.and.text.bubble.right"
                color: VondrelColors.lightAccent
            }
        }
        onClicked: {
            controls.windowState.inlineChatExpanded = ChatRules.expandedAfter("toggleConversation",
                controls.windowState.chatMode, controls.windowState.inlineChatExpanded)
        }

        Rectangle {
            objectName: "chatBadge"
            x: parent.width / 2 + 12 - width / 2
            y: parent.height / 2 - 12 - height / 2
            width: Math.max(height, badgeText.implicitWidth + 8)
            height: badgeText.implicitHeight + 2
            radius: height / 2
            color: VondrelColors.lightAccent
            opacity: ChatRules.badgeOpacity(controls.windowState.inlineChatExpanded)
            Behavior on opacity {
                NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
            }

            Text {
                id: badgeText
                objectName: "chatBadgeText"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: ChatRules.badgeText(controls.messageCount)
                font: VondrelFonts.sans(9, Font.Bold, 1)
                color: controls.theme.background
            }
        }
    }

    ChatQuestionField {
        visible: controls.windowState.chatMode === "bottom"
        Layout.fillWidth: true
        windowState: controls.windowState
        theme: controls.theme
        recordingID: controls.recordingID
        hasUsableTranscript: controls.hasUsableTranscript
    }
    Item {
        visible: controls.windowState.chatMode !== "bottom"
        Layout.fillWidth: true
    }

    AbstractButton {
        id: emailButton
        objectName: "followUpEmailButton"
        enabled: ChatRules.emailButtonEnabled(AppState.knowledge.isDraftingEmail, AppState.processing.isEnhancing,
            controls.hasUsableTranscript)
        text: ChatRules.emailButtonText(AppState.knowledge.draftingEmailRecordingID === controls.recordingID)
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        leftPadding: 12
        rightPadding: 12
        topPadding: 8
        bottomPadding: 8
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        opacity: enabled ? 1 : 0.5
        background: Rectangle {
            radius: 8
            color: controls.theme.surface
            border.width: 1
            border.color: controls.theme.hairline
        }
        contentItem: Row {
            spacing: 5

            SymbolIcon {
                width: 11
                height: 11
                name: "envelope"
                color: controls.theme.textSecondary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: emailButton.text
                wrapMode: Text.NoWrap
                font: VondrelFonts.sans(12, Font.Medium, controls.zoom)
                color: controls.theme.textSecondary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onClicked: AppState.knowledge.requestFollowUpEmail(controls.recordingID)

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
