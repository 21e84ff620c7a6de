pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import VondrelCore

// What an empty chat shows: an icon, an invitation and three questions to
// start with. A click on a question is reported through `chosen`.
Column {
    id: empty

    property VondrelTheme theme: VondrelTheme {}
    property var suggestions: []

    signal chosen(string question)

    spacing: 12
    topPadding: 40

    SymbolIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "bubble.left.and.text.bubble.right"
        width: 34
        height: 30
        color: empty.theme.textSecondary
        opacity: 0.3
    }

    Text {
        width: empty.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Ask anything about this recording"
        font: VondrelFonts.sans(14, Font.Medium, 1)
        color: empty.theme.textSecondary
    }

    Column {
        id: questions
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(empty.width, implicitWidth)
        spacing: 6

        Repeater {
            model: empty.suggestions

            T.AbstractButton {
                id: suggestion
                required property string modelData
                objectName: "suggestion:" + modelData
                width: Math.min(implicitWidth, empty.width)
                implicitWidth: 2 + question.implicitWidth
                implicitHeight: question.height
                text: modelData
                onClicked: empty.chosen(modelData)

                // The content is made at once, which is wanted here.
                contentItem: Row { // qmllint disable deferred-property-id
                    Rectangle {
                        width: 2
                        height: question.height
                        color: VondrelColors.withOpacity(VondrelColors.tomato, 0.35)
                    }
                    Text {
                        id: question
                        width: suggestion.width - 2
                        leftPadding: 10
                        topPadding: 5
                        bottomPadding: 5
                        textFormat: Text.PlainText
                        text: suggestion.modelData
                        wrapMode: Text.Wrap
                        font: VondrelFonts.serifItalic(13, 1)
                        color: empty.theme.textSecondary
                    }
                }

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
}
