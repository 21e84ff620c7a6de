import QtQuick
import VondrelCore

// One line of the shortcut list: what it does and its keys on a small cap.
// It only informs; nothing happens on a click.
Item {
    id: shortcutRow

    required property VondrelTheme theme
    required property string action
    required property string keys

    objectName: "shortcut:" + action
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(actionText.implicitHeight, keyCap.height) + 16

    Text {
        id: actionText
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: shortcutRow.action
        textFormat: Text.PlainText
        font: VondrelFonts.sans(13, Font.Normal, 1)
        color: shortcutRow.theme.textSecondary
    }
    Rectangle {
        id: keyCap
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: keyText.implicitWidth + 16
        height: keyText.implicitHeight + 6
        radius: 4
        color: shortcutRow.theme.surfaceAlt
        Text {
            id: keyText
            objectName: "keys"
            anchors.centerIn: parent
            text: shortcutRow.keys
            textFormat: Text.PlainText
            font: VondrelFonts.mono(11, 1)
            color: shortcutRow.theme.textTertiary
        }
    }
    SettingsRule { theme: shortcutRow.theme }
}
