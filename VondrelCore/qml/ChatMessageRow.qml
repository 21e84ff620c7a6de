import QtQuick
import VondrelCore

// One message: the user's on the right in tomato, shown literally; the
// assistant's on the left on the card colour, read as inline Markdown and
// selectable.
Item {
    id: row

    property var message: ({})
    property VondrelTheme theme: VondrelTheme {}
    // The flexible space beside a bubble is at least 40 points, plus the gap
    // a row leaves between its items.
    readonly property real bubbleMaxWidth: Math.max(0, width - 40 - 8)
    readonly property bool isUser: message.role === "user"
    readonly property var richText: isUser ? undefined
        : InlineMarkdown.richText(message.text || "", VondrelColors.tomato, VondrelFonts.mono(13, 1).family)
    readonly property Item textItem: isUser ? userText : assistantText

    signal linkActivated(string link)

    implicitHeight: bubble.height

    ChatBubble {
        id: bubble
        x: row.isUser ? row.width - width : 0
        color: row.isUser ? VondrelColors.tomato : row.theme.card
        content: row.textItem
    }

    Text {
        id: userText
        visible: row.isUser
        width: Math.min(implicitWidth, row.bubbleMaxWidth - 24)
        text: row.isUser ? (row.message.text || "") : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: VondrelFonts.sans(13, Font.Normal, 1)
        color: "white"
    }

    TextEdit {
        id: assistantText
        objectName: "assistantText"
        visible: !row.isUser
        width: Math.min(implicitWidth, row.bubbleMaxWidth - 24)
        // A text that cannot be read as Markdown is shown as written.
        textFormat: typeof row.richText === "string" ? TextEdit.RichText : TextEdit.PlainText
        text: row.isUser ? "" : (typeof row.richText === "string" ? row.richText : (row.message.text || ""))
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font: VondrelFonts.sans(13, Font.Normal, 1)
        color: row.theme.text
        selectedTextColor: row.theme.text
        selectionColor: VondrelColors.withOpacity(VondrelColors.tomato, 0.3)
        onLinkActivated: link => row.linkActivated(link)

        HoverHandler {
            cursorShape: assistantText.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
        }
    }
}
