import QtQuick
import QtQuick.Templates as T
import VondrelCore

// One row of the share popover: the symbol in a 22-wide frame and the label;
// the whole row is the button.
T.AbstractButton {
    id: row

    required property VondrelTheme theme
    required property string label
    required property string iconName

    objectName: "shareMenuRow"
    text: label
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.MenuItem
    Accessible.name: label
    leftPadding: 10
    rightPadding: 10
    topPadding: 7
    bottomPadding: 7
    implicitWidth: leftPadding + implicitContentWidth + rightPadding
    implicitHeight: topPadding + implicitContentHeight + bottomPadding

    background: Rectangle {
        radius: 6
        // Clear as the row's look asks; a faint fill tells which row the
        // pointer or the keyboard is on.
        color: row.hovered || row.visualFocus ? VondrelColors.withOpacity(row.theme.text, 0.06) : "transparent"
    }

    contentItem: Row {
        spacing: 10

        Item {
            width: 22
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            SymbolIcon {
                objectName: "shareMenuIcon"
                anchors.centerIn: parent
                width: 14
                height: 14
                name: row.iconName
                color: row.theme.textSecondary
            }
        }
        Text {
            objectName: "shareMenuLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: row.theme.text
        }
    }
}
