import QtQuick
import VondrelCore

Item {
    id: captionRow
    required property VondrelTheme theme
    required property string caption

    objectName: "captionRow"
    width: parent ? parent.width : implicitWidth
    implicitWidth: captionText.implicitWidth
    implicitHeight: captionText.implicitHeight

    Text {
        id: captionText
        objectName: "caption"
        width: parent.width
        leftPadding: 14
        rightPadding: 14
        topPadding: 8
        bottomPadding: 8
        wrapMode: Text.Wrap
        text: captionRow.caption
        textFormat: Text.PlainText
        font: VondrelFonts.sans(11.5, Font.Normal, 1)
        color: captionRow.theme.textSecondary
    }
    SharedSettingsRowDivider { theme: captionRow.theme }
}
