import QtQuick
import VondrelCore

// The label of the buttons: an optional symbol, then the text, centred on
// one line. Without a symbol the text stands alone, with no leading gap.
Item {
    id: label

    property string symbol
    property real symbolSize: 12
    property string text
    property font font
    property color color
    property real spacing: 6

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: label.spacing

        Item {
            objectName: "labelSymbol"
            visible: label.symbol !== ""
            width: label.symbolSize
            height: label.symbolSize
            anchors.verticalCenter: parent.verticalCenter
            SymbolIcon {
                anchors.fill: parent
                name: label.symbol
                color: label.color
            }
        }
        Text {
            objectName: "labelText"
            anchors.verticalCenter: parent.verticalCenter
            text: label.text
            textFormat: Text.PlainText
            font: label.font
            color: label.color
        }
    }
}
