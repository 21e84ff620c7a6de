import QtQuick
import VondrelCore

// The strip under the notes while a summary or a follow-up e-mail is being
// made for this meeting: a turning ring and what is under way.
Rectangle {
    id: banner

    required property VondrelTheme theme
    required property string text
    property real zoomLevel: 1

    implicitHeight: row.implicitHeight + 28
    radius: 10
    color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.04)
    border.width: 1
    border.color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.12)

    Row {
        id: row
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Spinner {
            color: VondrelColors.lightAccent
            width: 16 * 0.7
            height: 16 * 0.7
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "bannerText"
            text: banner.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(13, Font.Normal, banner.zoomLevel)
            color: banner.theme.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
