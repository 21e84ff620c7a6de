import QtQuick
import VondrelCore
import VondrelMac

// A tag's badge (or the memory warning): its text in the pill colour on a
// rounded box of that colour at 10 %, outlined at `strokeOpacity` (none at 0).
Rectangle {
    id: pill

    required property string text
    property color tint: ModelHubRules.tagColor(text)
    property real fontSize: 9
    property real horizontalPadding: 6
    property real verticalPadding: 2
    property real strokeOpacity: 0

    objectName: "tagPill"
    implicitWidth: label.implicitWidth + 2 * horizontalPadding
    implicitHeight: label.implicitHeight + 2 * verticalPadding
    radius: 3
    color: VondrelColors.withOpacity(tint, 0.1)
    border.width: strokeOpacity > 0 ? 1 : 0
    border.color: VondrelColors.withOpacity(tint, strokeOpacity)

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        textFormat: Text.PlainText
        font: VondrelFonts.sans(pill.fontSize, Font.DemiBold, 1)
        color: pill.tint
    }
}
