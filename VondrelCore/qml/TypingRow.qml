pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore

// Three still dots in an assistant bubble while an answer is on its way.
Item {
    id: row

    property VondrelTheme theme: VondrelTheme {}

    implicitHeight: bubble.height
    implicitWidth: bubble.width

    ChatBubble {
        id: bubble
        color: row.theme.card
        horizontalInset: 14
        verticalInset: 10

        Row {
            spacing: 4
            Repeater {
                model: 3
                Rectangle {
                    width: 5
                    height: 5
                    radius: 2.5
                    color: VondrelColors.withOpacity(row.theme.textSecondary, 0.6)
                    opacity: 0.6
                }
            }
        }
    }
}
