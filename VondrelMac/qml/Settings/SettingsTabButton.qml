import QtQuick
import QtQuick.Controls
import VondrelCore

// One tab of the settings sidebar: its symbol and label; the selected tab
// sits on a 10 % wash of its tint with a tint bar straddling the leading
// edge; the wash fades in over the spring's response time.
AbstractButton {
    id: tabButton

    required property VondrelTheme theme
    required property string tabID
    required property string label
    required property string iconName
    required property color tint
    required property bool selected

    objectName: "tab:" + tabID
    text: label
    width: parent ? parent.width : implicitWidth
    implicitHeight: line.implicitHeight + 12
    Accessible.name: label

    background: Rectangle {
        radius: 6
        color: tabButton.selected ? VondrelColors.withOpacity(tabButton.tint, 0.1) : "transparent"
        Behavior on color {
            ColorAnimation { duration: LantroveAnimation.standardSpring.response * 1000 }
        }
        Rectangle {
            objectName: "selectionBar"
            visible: tabButton.selected
            x: -3
            y: 5
            width: 3
            height: parent.height - 10
            radius: 2
            color: tabButton.tint
        }
    }
    contentItem: Item {}
    Row {
        id: line
        x: 9
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Item {
            width: 16
            height: 12
            anchors.verticalCenter: parent.verticalCenter
            SymbolIcon {
                objectName: "tabIcon"
                anchors.centerIn: parent
                width: 12
                height: 12
                name: tabButton.iconName
                color: tabButton.selected ? tabButton.tint : tabButton.theme.textTertiary
            }
        }
        Text {
            objectName: "tabLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: tabButton.label
            textFormat: Text.PlainText
            font: VondrelFonts.sans(13, tabButton.selected ? Font.DemiBold : Font.Medium, 1)
            color: tabButton.selected ? tabButton.theme.text : tabButton.theme.textSecondary
        }
    }
}
