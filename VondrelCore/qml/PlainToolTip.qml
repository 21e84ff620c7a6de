import QtQuick
import QtQuick.Controls

// A tool tip that draws its text as it is. The style's label (and the
// attached ToolTip's, shared by every item) guesses the format, so a title
// or name with markup in it would be drawn as markup and an <img> fetched.
ToolTip {
    id: tip
    contentItem: Text {
        objectName: "plainToolTipText"
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
