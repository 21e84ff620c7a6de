import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The hub's plain buttons: a symbol and a text on a filled or outlined
// rounded box, or bare. The label is the whole look; the accessible name is
// the text.
T.Button {
    id: button

    property string symbol: ""
    property real symbolSize: 11
    property real fontSize: 11
    property int fontWeight: Font.DemiBold
    // The face: "filled" (white on `tint`), "outlined" (`tint` on a light box) or "bare".
    property string look: "filled"
    property color tint: VondrelColors.lightAccent
    // A bare button's text colour.
    property color foreground: tint
    property real radius: 10
    spacing: 4

    readonly property color labelColor: look === "filled" ? "white" : look === "outlined" ? tint : foreground

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    leftPadding: look === "bare" ? 0 : 12
    rightPadding: look === "bare" ? 0 : 12
    topPadding: look === "bare" ? 0 : 6
    bottomPadding: look === "bare" ? 0 : 6
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    Keys.onReturnPressed: if (enabled) button.clicked()
    Keys.onEnterPressed: if (enabled) button.clicked()

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        Row {
            anchors.centerIn: parent
            spacing: button.spacing
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.symbol !== ""
                width: button.symbolSize + 2
                height: width
                name: button.symbol
                color: button.labelColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                font: VondrelFonts.sans(button.fontSize, button.fontWeight, 1)
                color: button.labelColor
            }
        }
    }

    background: Rectangle {
        visible: button.look !== "bare"
        radius: button.radius
        color: button.look === "filled" ? button.tint : VondrelColors.withOpacity(button.tint, 0.1)
        border.width: button.look === "outlined" ? 1 : 0
        border.color: VondrelColors.withOpacity(button.tint, 0.3)
    }

    VondrelFocusRing {
        cornerRadius: button.radius
    }
}
