import QtQuick

// A title and subtitle beside a switch, both at the top of the row.
SettingsLabelledRow {
    id: toggleRow

    property bool isOn: false
    property bool switchEnabled: true
    readonly property alias toggle: toggle

    signal flipped(bool on)

    topAligned: true

    SettingsSwitch {
        id: toggle
        objectName: "toggle"
        theme: toggleRow.theme
        isOn: toggleRow.isOn
        enabled: toggleRow.switchEnabled
        onFlipped: on => toggleRow.flipped(on)
    }
}
