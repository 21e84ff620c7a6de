import QtQuick
import VondrelCore

// A labelled row ending in a menu of options.
SettingsLabelledRow {
    id: pickerRow

    required property var options
    property string selection
    property color tint: VondrelColors.tomato
    readonly property alias picker: picker

    signal picked(string raw)

    SettingsMenuPicker {
        id: picker
        objectName: "picker"
        theme: pickerRow.theme
        options: pickerRow.options
        selection: pickerRow.selection
        tint: pickerRow.tint
        onPicked: raw => pickerRow.picked(raw)
    }
}
