import QtQuick
import VondrelCore

// A row's left-hand label: the title over an optional subtitle, spacing 2.
// Rows take `rowLabel` sizes (13.5 over serif italic 12) unless they ask for
// others, as the Models tab's status rows do (13 over mono 11).
Column {
    id: label

    required property VondrelTheme theme
    required property string title
    property string subtitle: ""
    property real titleSize: 13.5
    property real subtitleSize: 12
    // "serifItalic" or "mono": the face the subtitle is set in.
    property string subtitleFace: "serifItalic"

    spacing: 2

    Text {
        objectName: "rowTitle"
        width: label.width
        text: label.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: VondrelFonts.sans(label.titleSize, Font.Medium, 1)
        color: label.theme.text
    }
    Text {
        objectName: "rowSubtitle"
        width: label.width
        visible: label.subtitle !== ""
        text: label.subtitle
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: label.subtitleFace === "mono" ? VondrelFonts.mono(label.subtitleSize, 1)
                                            : VondrelFonts.serifItalic(label.subtitleSize, 1)
        color: label.theme.textTertiary
    }
}
