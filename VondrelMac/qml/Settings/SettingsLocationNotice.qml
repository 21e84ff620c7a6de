import QtQuick
import QtQuick.Controls
import VondrelCore

// After a folder change: new recordings go to the new folder, and the old
// one (a link that opens it) still holds the earlier ones.
Rectangle {
    id: notice

    required property VondrelTheme theme
    required property string previousPath

    signal openPreviousRequested()
    signal closeRequested()

    objectName: "locationNotice"
    width: parent ? parent.width : implicitWidth
    implicitHeight: content.implicitHeight + 24
    radius: 8
    color: VondrelColors.withOpacity(VondrelColors.mustard, 0.08)
    border.width: 1
    border.color: VondrelColors.withOpacity(VondrelColors.mustard, 0.2)

    Row {
        id: content
        x: 12
        y: 12
        width: notice.width - 24
        spacing: 8
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "info.circle.fill"
            color: VondrelColors.mustard
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 16 - closeButton.width - 16
            spacing: 2
            Text {
                objectName: "noticeTitle"
                width: parent.width
                text: qsTr("New recordings will save to the new location.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: VondrelFonts.sans(12, Font.Medium, 1)
                color: notice.theme.text
            }
            Flow {
                width: parent.width
                spacing: 4
                Text {
                    text: qsTr("Previous recordings are still at:")
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(11, Font.Normal, 1)
                    color: notice.theme.textTertiary
                }
                AbstractButton {
                    id: previousLink
                    objectName: "previousPathButton"
                    text: notice.previousPath
                    implicitWidth: Math.min(pathText.implicitWidth, parent.width)
                    implicitHeight: pathText.implicitHeight
                    contentItem: Item {}
                    background: Item {}
                    Text {
                        id: pathText
                        width: previousLink.width
                        text: notice.previousPath
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font: VondrelFonts.mono(10, 1)
                        color: VondrelColors.tomato
                        Rectangle {
                            objectName: "underline"
                            y: parent.baselineOffset + 1.5
                            width: Math.min(parent.width, parent.contentWidth)
                            height: 1
                            color: VondrelColors.tomato
                        }
                    }
                    onClicked: notice.openPreviousRequested()
                }
            }
        }
        AbstractButton {
            id: closeButton
            objectName: "noticeCloseButton"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 14
            implicitHeight: 14
            Accessible.name: qsTr("Close")
            contentItem: Item {}
            background: SymbolIcon {
                name: "xmark"
                color: notice.theme.textTertiary
            }
            onClicked: notice.closeRequested()
        }
    }
}
