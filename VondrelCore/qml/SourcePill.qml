import QtQuick
import VondrelCore

// A small tinted tag naming where a recording came from ("Call", "Memo" or
// "Inbox") with a dot of its colour. The same in both schemes.
Item {
    id: pill

    required property string source

    readonly property string label: ControlRules.sourcePillText(source)
    readonly property color color: ControlRules.sourcePillColor(source)

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 4

    Rectangle {
        objectName: "tint"
        anchors.fill: parent
        radius: 4
        color: VondrelColors.withOpacity(pill.color, 0.08)
    }
    Row {
        id: row
        x: 8
        y: 2
        spacing: 5
        Rectangle {
            objectName: "dot"
            width: 5
            height: 5
            radius: 2.5
            color: pill.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "caption"
            textFormat: Text.PlainText
            text: pill.label
            font: VondrelFonts.tracked(VondrelFonts.sans(10.5, Font.DemiBold, 1), 0.2)
            color: pill.color
        }
    }
}
