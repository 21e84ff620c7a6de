import QtQuick
import QtQuick.Controls
import VondrelCore

// One option of the theme picker: paper on an ink capsule when it is the
// current choice, tertiary text on nothing otherwise; a pick eases over.
AbstractButton {
    id: segment

    required property VondrelTheme theme
    required property string label
    required property string selectedLabel
    readonly property bool isSelected: label === selectedLabel

    objectName: "themeSegment:" + label
    text: label
    implicitWidth: caption.implicitWidth + 24
    implicitHeight: caption.implicitHeight + 10
    Accessible.name: label
    Accessible.checked: isSelected

    background: Rectangle {
        objectName: "capsule"
        radius: height / 2
        color: segment.isSelected ? VondrelColors.ink : "transparent"
        Behavior on color {
            ColorAnimation {
                duration: LantroveAnimation.easeOut.duration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: LantroveAnimation.easeOutCurve // qmllint disable type
            }
        }
    }
    contentItem: Item {}
    Text {
        id: caption
        anchors.centerIn: parent
        text: segment.label
        textFormat: Text.PlainText
        font: VondrelFonts.sans(11.5, Font.DemiBold, 1)
        color: segment.isSelected ? VondrelColors.paper : segment.theme.textTertiary
        Behavior on color {
            ColorAnimation {
                duration: LantroveAnimation.easeOut.duration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: LantroveAnimation.easeOutCurve // qmllint disable type
            }
        }
    }
}
