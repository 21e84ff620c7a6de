import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore

// A title and subtitle beside a switch that shows `isOn` as passed; a
// flip is reported with the new state and the switch goes back to `isOn`.
Item {
    id: toggleRow
    required property VondrelTheme theme
    required property string title
    required property string subtitle
    property bool isOn

    signal flipped(bool on)

    objectName: "toggleRow:" + title
    width: parent ? parent.width : implicitWidth
    implicitWidth: toggleLine.implicitWidth + 28
    implicitHeight: toggleLine.implicitHeight + 24

    RowLayout {
        id: toggleLine
        x: 14
        y: 12
        width: parent.width - 28
        height: parent.height - 24

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 2
            Text {
                objectName: "title"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: toggleRow.title
                textFormat: Text.PlainText
                font: VondrelFonts.sans(13, Font.Normal, 1)
                color: toggleRow.theme.text
            }
            Text {
                objectName: "subtitle"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: toggleRow.subtitle
                textFormat: Text.PlainText
                font: VondrelFonts.sans(11.5, Font.Normal, 1)
                color: toggleRow.theme.textSecondary
            }
        }
        Switch {
            id: toggle
            objectName: "toggle"
            Layout.alignment: Qt.AlignTop
            checked: toggleRow.isOn
            padding: 0
            implicitWidth: indicator.implicitWidth
            implicitHeight: indicator.implicitHeight
            onToggled: {
                const on = checked
                checked = Qt.binding(() => toggleRow.isOn)
                toggleRow.flipped(on)
            }
            indicator: Rectangle {
                objectName: "track"
                implicitWidth: 38
                implicitHeight: 22
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                radius: 11
                color: toggle.checked ? toggleRow.theme.accent : toggleRow.theme.surfaceAlt
                border.width: toggle.checked ? 0 : 1
                border.color: toggleRow.theme.hairline
                Rectangle {
                    x: toggle.checked ? parent.width - width - 2 : 2
                    y: 2
                    width: 18
                    height: 18
                    radius: 9
                    color: "white"
                }
            }
            contentItem: Item {}
        }
    }
    SharedSettingsRowDivider { theme: toggleRow.theme }
}
