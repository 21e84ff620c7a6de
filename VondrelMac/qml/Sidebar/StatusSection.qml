import QtQuick
import VondrelCore
import VondrelMac

// The footer's status: the transcription line, the local model line and a
// card per model downloading, as the sidebar's model lists them.
Column {
    id: section

    required property VondrelTheme theme
    required property SidebarModel sidebarModel

    spacing: 6

    Repeater {
        objectName: "statusRows"
        model: section.sidebarModel.status

        // qmllint disable unqualified
        delegate: Item {
            id: entry
            required property string kind
            required property string text
            required property color color
            required property string symbol
            required property bool showsSpinner
            required property string name
            required property string percentText
            required property real fraction

            width: section.width
            implicitHeight: kind === "line" ? lineView.implicitHeight : cardView.implicitHeight
            height: implicitHeight

            StatusLine {
                id: lineView
                objectName: "statusLine"
                width: parent.width
                visible: entry.kind === "line"
                theme: section.theme
                text: entry.text
                tone: entry.color
                symbol: entry.symbol
                showsSpinner: entry.showsSpinner
            }
            ModelDownloadCard {
                id: cardView
                objectName: "modelDownloadCard"
                width: parent.width
                visible: entry.kind === "download"
                theme: section.theme
                name: entry.name
                percentText: entry.percentText
                fraction: entry.fraction
            }
        }
        // qmllint enable unqualified
    }
}
