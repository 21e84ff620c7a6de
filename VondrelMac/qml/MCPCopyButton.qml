import QtQuick
import QtQuick.Templates as T
import VondrelCore

// A client card's copy button: the card's label in the accent colour, or a
// green "Copied" with a check mark while the card's copy feedback lasts.
T.AbstractButton {
    id: button

    property string label
    property bool copied: false
    property color green
    readonly property color tint: copied ? green : VondrelColors.tomato

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: copied ? "Copied" : label
    Keys.onReturnPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        radius: 6
        color: VondrelColors.withOpacity(button.tint, 0.1)
        border.width: 1
        border.color: VondrelColors.withOpacity(button.tint, 0.2)
    }
    contentItem: Row {
        spacing: 5
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            name: button.copied ? "checkmark" : "doc.on.doc"
            color: button.tint
        }
        Text {
            objectName: "copyButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.copied ? "Copied" : button.label
            textFormat: Text.PlainText
            font: VondrelFonts.sans(11, Font.Medium, 1)
            color: button.tint
        }
    }
}
