import QtQuick
import QtQuick.Controls
import VondrelCore

// A whole-row button with an accent title; the destructive ones look
// the same.
AbstractButton {
    id: actionRow
    required property VondrelTheme theme

    objectName: "actionRow:" + text
    width: parent ? parent.width : implicitWidth
    leftPadding: 14
    rightPadding: 14
    topPadding: 12
    bottomPadding: 12
    implicitWidth: leftPadding + implicitContentWidth + rightPadding
    implicitHeight: topPadding + implicitContentHeight + bottomPadding

    contentItem: Text {
        text: actionRow.text
        textFormat: Text.PlainText
        font: VondrelFonts.sans(13, Font.Medium, 1)
        color: actionRow.theme.accent
    }
    background: Item {
        SharedSettingsRowDivider { theme: actionRow.theme }
    }
}
