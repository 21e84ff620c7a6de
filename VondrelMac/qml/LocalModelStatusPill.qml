import QtQuick
import VondrelCore

// The local model's activation status: a small spinner and the status text
// on a capsule. An empty status shows the spinner alone. The text stays at 12
// points whatever the window's zoom.
Rectangle {
    id: pill
    objectName: "localModelStatusPill"

    required property VondrelTheme theme
    property string status

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20
    radius: height / 2
    color: theme.card
    border.width: 1
    border.color: theme.hairline

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Spinner {
            objectName: "statusSpinner"
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            scale: 0.8
            color: pill.theme.textSecondary
        }
        Text {
            objectName: "statusText"
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.status !== ""
            text: pill.status
            textFormat: Text.PlainText
            font: VondrelFonts.sans(12, Font.Normal, 1)
            color: pill.theme.textTertiary
        }
    }
}
