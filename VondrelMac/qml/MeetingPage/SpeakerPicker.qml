pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore

// A picker of the meeting's speakers for the merge panel, in the window's
// colours: the options are {speakerID, name} and the value the speaker id.
ComboBox {
    id: picker

    required property VondrelTheme theme
    property real zoom: 1

    textRole: "name"
    valueRole: "speakerID"
    font: VondrelFonts.sans(12, Font.Normal, zoom)

    contentItem: Text {
        leftPadding: 8
        rightPadding: picker.indicator.width + 4
        textFormat: Text.PlainText
        text: picker.displayText
        font: picker.font
        color: picker.theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 26
        radius: 6
        color: picker.theme.surfaceAlt
        border.width: 1
        border.color: picker.visualFocus ? VondrelColors.lightAccent : picker.theme.hairline
    }

    delegate: ItemDelegate {
        id: option
        required property var modelData
        required property int index
        width: picker.width
        highlighted: picker.highlightedIndex === index
        contentItem: Text {
            textFormat: Text.PlainText
            text: option.modelData.name
            font: picker.font
            color: picker.theme.text
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: option.highlighted ? picker.theme.surfaceAlt : picker.theme.surface
        }
    }

    popup.background: Rectangle {
        radius: 6
        color: picker.theme.surface
        border.width: 1
        border.color: picker.theme.hairline
    }
}
