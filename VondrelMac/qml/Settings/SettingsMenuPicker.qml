pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore

// A menu of options ({id, text}) showing `selection` in the tint; a pick is
// reported, not kept: the menu shows the host's value until it changes.
ComboBox {
    id: picker

    required property VondrelTheme theme
    required property var options
    property string selection
    property color tint: VondrelColors.tomato

    signal picked(string raw)

    textRole: "text"
    valueRole: "id"
    model: options
    currentIndex: options.findIndex(option => option.id === selection)
    font: VondrelFonts.sans(13, Font.Medium, 1)
    implicitWidth: contentItem.implicitWidth + indicator.width + 6
    onActivated: index => {
        const raw = picker.options[index].id
        currentIndex = Qt.binding(() => picker.options.findIndex(option => option.id === picker.selection))
        picker.picked(raw)
    }

    contentItem: Text {
        rightPadding: 4
        text: picker.displayText
        textFormat: Text.PlainText
        font: picker.font
        color: picker.tint
        verticalAlignment: Text.AlignVCenter
    }
    indicator: Text {
        x: picker.width - width
        y: (picker.height - height) / 2
        text: "\u2195"
        font: VondrelFonts.sans(11, Font.DemiBold, 1)
        color: picker.tint
    }
    background: Item {
        implicitHeight: 22
    }
    // Over the settings sheet it is opened from.
    popup.z: 3
    // As wide as its longest option, not cut to the shown value; it opens
    // towards the row's label, away from the sheet's edge.
    FontMetrics {
        id: optionFont
        font: picker.font
    }
    popup.width: Math.max(picker.width, picker.options.reduce((widest, option) =>
        Math.max(widest, Math.ceil(optionFont.advanceWidth(option.text))), 0)
        + 2 * picker.optionPadding + picker.popup.leftPadding + picker.popup.rightPadding)
    popup.x: picker.width - picker.popup.width
    readonly property real optionPadding: 10
    popup.background: Rectangle {
        radius: 6
        color: picker.theme.card
        border.width: 1
        border.color: picker.theme.hairline
    }
    delegate: ItemDelegate {
        id: option
        required property var modelData
        required property int index
        objectName: "option:" + option.modelData.id
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: picker.highlightedIndex === option.index
        leftPadding: picker.optionPadding
        rightPadding: picker.optionPadding
        contentItem: Text {
            text: option.modelData.text
            textFormat: Text.PlainText
            font: picker.font
            color: picker.theme.text
        }
        background: Rectangle {
            color: option.highlighted ? picker.theme.surfaceAlt : "transparent"
        }
    }
}
