import QtQuick

// A key's text on a small rounded cap, optionally outlined.
Rectangle {
    id: cap

    required property string text
    required property font font
    required property color textColor
    property real horizontalPadding: 5
    property real verticalPadding: 2
    property color outline: "transparent"

    implicitWidth: caption.implicitWidth + 2 * horizontalPadding
    implicitHeight: caption.implicitHeight + 2 * verticalPadding
    border.width: outline.a > 0 ? 1 : 0
    border.color: outline

    Text {
        id: caption
        objectName: "keyText"
        anchors.centerIn: parent
        text: cap.text
        textFormat: Text.PlainText
        font: cap.font
        color: cap.textColor
    }
}
