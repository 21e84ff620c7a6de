pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The two-segment picker of what a question searches: this meeting or all
// of them. Every picker shows the state's one scope; a change made here
// empties the conversation of the meeting on this page.
Rectangle {
    id: picker

    required property VondrelTheme theme
    required property string recordingID
    readonly property var scopes: [
        {name: "thisMeeting", label: "This Meeting"},
        {name: "allMeetings", label: "All Meetings"},
    ]

    objectName: "chatScopePicker"
    implicitWidth: 200
    implicitHeight: 24
    radius: 6
    color: theme.surface
    border.width: 1
    border.color: theme.hairline
    Accessible.role: Accessible.PageTabList

    Row {
        anchors.fill: parent
        anchors.margins: 2

        Repeater {
            model: picker.scopes

            T.AbstractButton {
                id: segment

                required property var modelData
                readonly property bool isCurrent: AppState.knowledge.chatScope === modelData.label

                objectName: "chatScope_" + modelData.name
                width: (picker.width - 4) / 2
                height: picker.height - 4
                text: modelData.label
                checkable: false
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.checked: isCurrent

                background: Rectangle {
                    radius: 5
                    color: segment.isCurrent ? picker.theme.background : "transparent"
                    border.width: segment.isCurrent ? 1 : 0
                    border.color: picker.theme.hairline
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: segment.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    font: VondrelFonts.sans(11, segment.isCurrent ? Font.Medium : Font.Normal, 1)
                    color: segment.isCurrent ? picker.theme.text : picker.theme.textSecondary
                }

                onClicked: AppState.knowledge.chooseChatScope(modelData.label, picker.recordingID)
            }
        }
    }
}
