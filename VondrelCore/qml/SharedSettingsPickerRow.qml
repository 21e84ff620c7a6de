pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore

// A symbol, a label and a menu of options ({id, and the text under
// `textRole`}) showing `selection`; a pick is reported, not kept.
Item {
    id: pickerRow
    required property VondrelTheme theme
    required property string icon
    required property string label
    required property var options
    required property string textRole
    property string selection

    signal picked(string raw)

    objectName: "pickerRow:" + label
    width: parent ? parent.width : implicitWidth
    implicitWidth: pickerLine.implicitWidth + 28
    implicitHeight: pickerLine.implicitHeight + 20

    RowLayout {
        id: pickerLine
        x: 14
        y: 10
        width: parent.width - 28
        height: parent.height - 20

        Item {
            Layout.preferredWidth: 18
            Layout.preferredHeight: 11
            SymbolIcon {
                objectName: "icon"
                anchors.centerIn: parent
                width: 11
                height: 11
                name: pickerRow.icon
                color: pickerRow.theme.accent
            }
        }
        Text {
            objectName: "label"
            text: pickerRow.label
            textFormat: Text.PlainText
            font: VondrelFonts.sans(13, Font.Normal, 1)
            color: pickerRow.theme.text
        }
        Item {
            Layout.fillWidth: true
        }
        ComboBox {
            id: picker
            objectName: "picker"
            model: pickerRow.options
            textRole: pickerRow.textRole
            valueRole: "id"
            currentIndex: pickerRow.indexOf(pickerRow.selection)
            font: VondrelFonts.sans(13, Font.Normal, 1)
            implicitWidth: contentItem.implicitWidth + indicator.width + 4
            onActivated: index => {
                const raw = pickerRow.options[index].id
                // The menu shows the host's selection until the host changes it.
                currentIndex = Qt.binding(() => pickerRow.indexOf(pickerRow.selection))
                pickerRow.picked(raw)
            }

            contentItem: Text {
                rightPadding: 4
                text: picker.displayText
                textFormat: Text.PlainText
                font: picker.font
                color: pickerRow.theme.accent
                verticalAlignment: Text.AlignVCenter
            }
            indicator: Text {
                x: picker.width - width
                y: (picker.height - height) / 2
                text: "\u2195"
                font: VondrelFonts.sans(11, Font.DemiBold, 1)
                color: pickerRow.theme.accent
            }
            background: Item {
                implicitHeight: 22
            }
            // As wide as its longest option, not cut to the shown value; it
            // opens towards the row's label, away from the edge.
            FontMetrics {
                id: optionFont
                font: picker.font
            }
            readonly property real optionPadding: 10
            popup.width: Math.max(picker.width, pickerRow.options.reduce((widest, option) =>
                Math.max(widest, Math.ceil(optionFont.advanceWidth(option[pickerRow.textRole]))), 0)
                + 2 * picker.optionPadding + picker.popup.leftPadding + picker.popup.rightPadding)
            popup.x: picker.width - picker.popup.width
            popup.background: Rectangle {
                radius: 6
                color: pickerRow.theme.card
                border.width: 1
                border.color: pickerRow.theme.hairline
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
                    text: option.modelData[pickerRow.textRole]
                    textFormat: Text.PlainText
                    font: picker.font
                    color: pickerRow.theme.text
                }
                background: Rectangle {
                    color: option.highlighted ? pickerRow.theme.surfaceAlt : "transparent"
                }
            }
        }
    }
    SharedSettingsRowDivider { theme: pickerRow.theme }

    function indexOf(raw: string): int {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].id === raw)
                return i
        }
        return -1
    }
}
