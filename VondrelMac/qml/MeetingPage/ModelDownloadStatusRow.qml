import QtQuick
import VondrelCore
import VondrelMac

// Stands in for the model download line until it arrives.
Item {
    id: row

    required property VondrelTheme theme
    property string text: ""

    objectName: "modelDownloadStatusRow"
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        text: row.text
        color: row.theme.textSecondary
    }
}
