import QtQuick
import QtQuick.Layouts
import VondrelCore

// A local model being downloaded: its name and percentage over a thin bar
// whose fill covers the done part of the track.
Rectangle {
    id: card

    required property VondrelTheme theme
    required property string name
    required property string percentText
    // 0 to 1.
    required property real fraction

    implicitWidth: content.implicitWidth + 16
    implicitHeight: content.implicitHeight + 12
    radius: 6
    color: Qt.rgba(VondrelColors.mint.r, VondrelColors.mint.g, VondrelColors.mint.b, 0.06)
    Accessible.role: Accessible.ProgressBar
    Accessible.name: name + ", " + percentText

    function weighted(font: font, weight: int): font {
        font.weight = weight
        return font
    }

    ColumnLayout {
        id: content
        x: 8
        y: 6
        width: parent.width - 16
        spacing: 3

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            SymbolIcon {
                Layout.preferredWidth: 10
                Layout.preferredHeight: 10
                name: "arrow.down.circle"
                color: VondrelColors.mint
            }
            Text {
                objectName: "downloadName"
                Layout.fillWidth: true
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: card.weighted(VondrelFonts.mono(9.5, 1), Font.DemiBold)
                color: card.theme.textSecondary
            }
            Text {
                objectName: "downloadPercent"
                text: card.percentText
                textFormat: Text.PlainText
                font: card.weighted(VondrelFonts.mono(9, 1), Font.Bold)
                color: VondrelColors.mint
            }
        }
        Item {
            objectName: "downloadBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 3

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: card.theme.hairline
            }
            Rectangle {
                objectName: "downloadFill"
                width: parent.width * card.fraction
                height: parent.height
                radius: height / 2
                color: VondrelColors.mint
            }
        }
    }
}
