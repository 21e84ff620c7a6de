import QtQuick
import VondrelCore

// What a chat panel shows before the first question: the two bubbles, a
// line and, in the full panel, a second one.
Column {
    id: notice

    required property VondrelTheme theme
    required property real zoom
    required property string heading
    property string detail: ""
    property real symbolSize: 24
    property real headingSize: 12

    spacing: detail === "" ? 8 : 12

    SymbolIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        width: notice.symbolSize
        height: notice.symbolSize
        name: "bubble.left.and.text.bubble.right"
        color: notice.theme.textTertiary
    }
    Text {
        width: notice.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: notice.heading
        font: VondrelFonts.sans(notice.headingSize, Font.Normal, notice.zoom)
        color: notice.theme.textTertiary
    }
    Text {
        visible: notice.detail !== ""
        width: notice.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: notice.detail
        font: VondrelFonts.sans(12, Font.Normal, notice.zoom)
        color: notice.theme.textTertiary
    }
}
