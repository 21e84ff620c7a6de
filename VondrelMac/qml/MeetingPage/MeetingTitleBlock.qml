import QtQuick
import VondrelCore
import VondrelMac

// The top of a meeting's page: its title in large italic serif, shimmering
// while it is being renamed, over the details row (source, start time,
// length and, with a transcript, how many speakers).
Column {
    id: block

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property MeetingPageModel model
    readonly property real zoom: windowState.zoomLevel
    // The title as shown now (made again for each new title).
    readonly property Item titleItem: titles.count > 0 ? titles.itemAt(0) : null

    spacing: 6

    // qmllint disable unqualified
    // Made again for every title, so that a new title starts with a fresh
    // shimmer rather than one in the middle of a pass.
    Item {
        objectName: "meetingTitleBox"
        width: block.width
        height: block.titleItem ? block.titleItem.implicitHeight : 0

        Repeater {
            id: titles
            model: [block.model.title]

            Item {
                id: titleItem
                required property string modelData
                objectName: "detail-title-" + modelData
                width: block.width
                implicitHeight: titleText.implicitHeight
                height: implicitHeight

                Text {
                    id: titleText
                    objectName: "meetingTitle"
                    width: parent.width
                    text: titleItem.modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: VondrelFonts.serifItalic(26, block.zoom)
                    color: block.theme.text
                }
                TitleRenameShimmer {
                    objectName: "meetingTitleShimmer"
                    anchors.fill: titleText
                    title: titleText
                    isActive: block.model.recordingID !== ""
                        && AppState.processing.renamingRecordingIDs.indexOf(block.model.recordingID) >= 0
                }
            }
        }
    }

    // qmllint enable unqualified

    Row {
        id: details
        objectName: "meetingDetailsRow"
        spacing: 10

        readonly property font textFont: VondrelFonts.sans(12, Font.Normal, block.zoom)

        SourcePill {
            objectName: "meetingSourcePill"
            anchors.verticalCenter: parent.verticalCenter
            source: RecordingCardRules.sourceWord(block.model.source)
            Accessible.role: Accessible.StaticText
            Accessible.name: MeetingPageRules.sourceLabel(block.model.source)
        }
        Text {
            objectName: "meetingRelativeTime"
            anchors.verticalCenter: parent.verticalCenter
            text: block.model.whenText
            textFormat: Text.PlainText
            font: details.textFont
            color: block.theme.textSecondary
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: 3
            radius: 1.5
            color: block.theme.textTertiary
        }
        Text {
            objectName: "meetingDuration"
            anchors.verticalCenter: parent.verticalCenter
            text: block.model.durationLabel
            textFormat: Text.PlainText
            font: details.textFont
            color: block.theme.textSecondary
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: block.model.speakerCount > 0
            width: 3
            height: 3
            radius: 1.5
            color: block.theme.textTertiary
        }
        Text {
            objectName: "meetingSpeakerCount"
            anchors.verticalCenter: parent.verticalCenter
            visible: block.model.speakerCount > 0
            text: MeetingPageRules.speakerCountText(block.model.speakerCount)
            textFormat: Text.PlainText
            font: details.textFont
            color: block.theme.textSecondary
        }
        Text {
            objectName: "basicDetectionLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: block.model.speakerCount > 0 && block.model.speakersFromBasicDetection
            text: qsTr("(basic detection)")
            textFormat: Text.PlainText
            font: VondrelFonts.sans(12, Font.Medium, block.zoom)
            color: block.theme.textSecondary
        }
    }

    // Why the speakers above are only a guess, and what comes next.
    Text {
        objectName: "basicDetectionAdvice"
        visible: block.model.speakerCount > 0 && block.model.speakersFromBasicDetection
        width: block.width
        text: block.model.basicDetectionAdvice
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: VondrelFonts.sans(11, Font.Normal, block.zoom)
        color: block.theme.textTertiary
    }
}
