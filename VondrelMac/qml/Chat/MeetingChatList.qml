pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The conversation of the meeting on screen: a row per message, then
// "Thinking…" while an answer for this meeting is pending (another
// meeting's shows on its own page). Every row is built, as a plain column; a
// new row, or the thinking row appearing, is scrolled up to the bottom edge.
Flickable {
    id: list

    required property MainWindowState windowState
    required property VondrelTheme theme
    // The meeting whose conversation this is.
    required property string recordingID
    readonly property int count: AppState.knowledge.chatMessages.count
    readonly property bool isChatting: ChatRules.isChattingAbout(AppState.knowledge.chattingRecordingIDs, recordingID)
    readonly property real zoom: windowState.zoomLevel
    // Everything the column needs, for hosts that size to their content.
    readonly property real columnHeight: column.height

    objectName: "meetingChatList"
    contentWidth: width
    contentHeight: column.height
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    Behavior on contentY {
        id: scrolling
        enabled: false
        NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
    }

    // Brings `item` up to the bottom edge, animated.
    function scrollTo(item: Item) {
        if (item === null)
            return
        column.forceLayout()
        const target = Math.max(0, Math.min(item.y + item.height + column.bottomPadding, contentHeight) - height)
        scrolling.enabled = true
        contentY = target
        scrolling.enabled = false
    }

    // Rows are laid out once the model has them, so the scroll waits a turn
    // (a timer, which goes with the list).
    Timer {
        id: scrollLater
        // A message's position, or ChatRules.noRow for the thinking row.
        property int row: ChatRules.noRow
        interval: 0
        onTriggered: list.scrollTo(row === ChatRules.noRow ? thinking : rows.itemAt(row))
    }

    function scrollToRow(row: int) {
        if (row === ChatRules.noRow)
            return
        scrollLater.row = row
        scrollLater.restart()
    }

    onCountChanged: scrollToRow(ChatRules.scrollRowForCount(count))
    // Set only here and at the start, so that it holds the value before a change.
    property bool wasChatting: false
    onIsChattingChanged: {
        if (ChatRules.scrollsToThinking(wasChatting, isChatting)) {
            scrollLater.row = ChatRules.noRow
            scrollLater.restart()
        }
        wasChatting = isChatting
    }
    Component.onCompleted: {
        wasChatting = isChatting
        scrollToRow(ChatRules.scrollRowForCount(count))
    }

    Column {
        id: column
        objectName: "chatMessageColumn"
        x: 16
        width: list.width - 32
        topPadding: 12
        bottomPadding: 12
        spacing: 12

        Repeater {
            id: rows
            model: AppState.knowledge.chatMessages

            // The row's role, text and citations come from the model.
            MeetingChatRow {
                width: column.width
                windowState: list.windowState
                theme: list.theme
            }
        }

        Row {
            id: thinking
            objectName: "thinkingRow"
            visible: list.isChatting
            leftPadding: 4
            spacing: 8

            // The indicator at half its size.
            Spinner {
                color: list.theme.textTertiary
                width: 10
                height: 10
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Thinking\u2026"
                font: VondrelFonts.sans(12, Font.Normal, list.zoom)
                color: list.theme.textTertiary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
