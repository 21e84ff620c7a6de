import QtQuick
import QtQuick.Templates as T
import VondrelCore

// One model download of the set-up page, on its card: a status disc, the
// model's name and size, and its progress as a bar and a percentage; "Ready"
// once the model is prepared. A download that failed shows its whole error,
// wrapped under the name, and a Retry in place of the percentage.
Rectangle {
    id: row

    property bool isReady: false
    property string icon
    property string title
    property string subtitle
    property real progress: 0
    // Why preparing the model failed; empty while nothing failed.
    property string error

    readonly property bool failed: !isReady && error !== ""
    readonly property color green: VondrelColors.fromHex("8bb587")

    signal retry()

    implicitHeight: content.implicitHeight + 28
    radius: 10
    color: VondrelColors.lightSurface
    border.width: 1
    border.color: isReady ? VondrelColors.withOpacity(green, 0.3) : VondrelColors.hairline

    Item {
        id: content
        x: 16
        y: 14
        width: parent.width - 32
        implicitHeight: Math.max(36, texts.implicitHeight, trailing.implicitHeight)

        Rectangle {
            id: disc
            objectName: "statusDisc"
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: row.isReady ? VondrelColors.withOpacity(row.green, 0.15)
                               : VondrelColors.withOpacity(VondrelColors.lightAccent, 0.1)
            SymbolIcon {
                anchors.centerIn: parent
                width: 14
                height: 14
                name: row.isReady ? "checkmark" : row.icon
                color: row.isReady ? row.green : VondrelColors.lightAccent
            }
        }

        Column {
            id: texts
            anchors.left: disc.right
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Text {
                objectName: "rowTitle"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: row.title
                font: VondrelFonts.sans(13, Font.DemiBold, 1)
                color: VondrelColors.lightText
            }
            Text {
                objectName: "rowSubtitle"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: row.subtitle
                font: VondrelFonts.mono(10, 1)
                color: VondrelColors.lightTextTertiary
            }
            Text {
                id: errorText
                objectName: "errorText"
                width: parent.width
                visible: row.failed
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: row.error
                font: VondrelFonts.sans(11, Font.Normal, 1)
                color: VondrelColors.lightAccent
            }
            // A thin bar: 60 % of a regular bar's 4 points.
            Rectangle {
                objectName: "progressTrack"
                visible: !row.isReady && !row.failed
                width: parent.width
                height: 2.4
                radius: height / 2
                color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.15)
                Rectangle {
                    objectName: "progressFill"
                    width: parent.width * ControlRules.barFraction(row.progress)
                    height: parent.height
                    radius: parent.radius
                    color: VondrelColors.lightAccent
                }
            }
        }

        Column {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Text {
                objectName: "readyText"
                anchors.right: parent.right
                visible: row.isReady
                text: qsTr("Ready")
                font: VondrelFonts.mono(9, 1)
                color: row.green
            }
            Text {
                objectName: "percentText"
                anchors.right: parent.right
                visible: !row.isReady && !row.failed
                textFormat: Text.PlainText
                text: ControlRules.percentText(row.progress)
                font: VondrelFonts.mono(10, 1)
                color: VondrelColors.lightTextTertiary
            }
            T.Button {
                id: retryButton
                objectName: "retryButton"
                anchors.right: parent.right
                visible: row.failed
                text: qsTr("Retry")
                Accessible.name: text
                leftPadding: 10
                rightPadding: 10
                topPadding: 4
                bottomPadding: 4
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                onClicked: row.retry()
                background: Rectangle {
                    radius: 6
                    color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.1)
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: retryButton.text
                    font: VondrelFonts.sans(11, Font.DemiBold, 1)
                    color: VondrelColors.lightAccent
                }
            }
        }
    }
}
