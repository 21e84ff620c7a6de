import QtQuick
import VondrelCore

// One status text of the sidebar's footer: a spinner while the text speaks
// of a download, else the line's symbol, then the text, wrapped, on the
// line's colour at 6 %.
Rectangle {
    id: line

    required property VondrelTheme theme
    required property string text
    required property color tone
    required property string symbol
    required property bool showsSpinner

    implicitWidth: content.implicitWidth + 16
    implicitHeight: content.implicitHeight + 10
    radius: 6
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.06)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Row {
        id: content
        x: 8
        y: 5
        width: parent.width - 16
        spacing: 6

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            Spinner {
                objectName: "statusSpinner"
                anchors.centerIn: parent
                visible: line.showsSpinner
                width: 8
                height: 8
                color: line.theme.textTertiary
            }
            SymbolIcon {
                objectName: "statusSymbol"
                anchors.centerIn: parent
                visible: !line.showsSpinner
                width: 10
                height: 10
                name: line.symbol
                color: line.tone
            }
        }
        Text {
            objectName: "statusText"
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 18
            text: line.text
            textFormat: Text.PlainText
            // Whole, over as many lines as it takes: a failure's status says what to do.
            wrapMode: Text.Wrap
            font: VondrelFonts.mono(9.5, 1)
            color: line.theme.textTertiary
        }
    }
}
