import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The transcript beside a meeting's page: a header with the speaker count
// and the close button, the speakers' chips, the turns (the one being played
// highlighted and brought to the middle), the merge section and the player.
Rectangle {
    id: panel
    objectName: "transcriptPanelView"

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID

    readonly property real zoom: windowState.zoomLevel

    // The speaker column is as wide as the widest name (at least 70, at
    // most a third of the rows), so names are shown whole; a name wider
    // than that wraps.
    readonly property real speakerColumnWidth: {
        let widest = 70
        for (const speaker of panel.panelModel.speakers)
            widest = Math.max(widest, Math.ceil(speakerNameMetrics.advanceWidth(speaker.label)) + 2)
        return Math.min(widest, Math.max(70, (turnList.width - 32) / 3))
    }
    FontMetrics {
        id: speakerNameMetrics
        font: VondrelFonts.sans(12, Font.Medium, panel.zoom)
    }
    readonly property TranscriptPanelModel panelModel: TranscriptPanelModel {
        library: AppState.library
        playback: AppState.playback
        recordingID: panel.recordingID
    }
    readonly property int currentTurnIndex: panelModel.currentTurnIndex

    color: theme.background

    // Closing stops playback; a paused player stays paused.
    function close() {
        if (AppState.playback.isPlaying)
            AppState.playback.togglePlayback()
        windowState.showTranscriptPanel = false
    }

    // Brings a turn to the middle of the list over 0.3 s; none scrolls nothing.
    onCurrentTurnIndexChanged: {
        if (currentTurnIndex < 0)
            return
        const from = turnList.contentY
        turnList.positionViewAtIndex(currentTurnIndex, ListView.Center)
        const to = turnList.contentY
        turnList.contentY = from
        scrollToTurn.from = from
        scrollToTurn.to = to
        scrollToTurn.restart()
    }

    NumberAnimation {
        id: scrollToTurn
        objectName: "scrollToTurn"
        target: turnList
        property: "contentY"
        duration: 300
        easing.type: Easing.InOutQuad
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "transcriptPanelHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: headerRow.implicitHeight + 32

            RowLayout {
                id: headerRow
                x: 20
                y: 16
                width: parent.width - 40

                Column {
                    spacing: 2
                    Text {
                        text: "Transcript"
                        font: VondrelFonts.serifItalic(20, panel.zoom)
                        color: panel.theme.text
                    }
                    Text {
                        objectName: "speakerCountLabel"
                        textFormat: Text.PlainText
                        text: ControlRules.countText(panel.panelModel.speakerCount, "speaker", "speakers")
                        font: VondrelFonts.sans(11, Font.Normal, panel.zoom)
                        color: panel.theme.textTertiary
                    }
                }
                Item { Layout.fillWidth: true }
                PanelCloseButton {
                    objectName: "closeTranscriptButton"
                    theme: panel.theme
                    size: 28
                    iconSize: 12
                    text: "Close transcript"
                    onClicked: panel.close()
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: panel.theme.hairline
            }
        }

        // Qt 6.4 cannot bind the chips' and the list's components to this
        // file's ids, so they reach them unqualified.
        // qmllint disable unqualified
        Item {
            objectName: "speakerChips"
            visible: panel.panelModel.speakerCount > 0
            Layout.fillWidth: true
            Layout.preferredHeight: chips.implicitHeight + 20

            Flow {
                id: chips
                x: 20
                y: 10
                width: parent.width - 40
                spacing: 8

                Repeater {
                    model: panel.panelModel.speakers
                    delegate: Row {
                        id: chip
                        objectName: "speakerChip"
                        required property var modelData
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: panel.theme.speakerColor(chip.modelData.speakerID)
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: chip.modelData.label
                            font: VondrelFonts.sans(10, Font.Normal, panel.zoom)
                            color: panel.theme.textSecondary
                        }
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: panel.theme.hairline
                opacity: 0.5
            }
        }

        ListView {
            id: turnList
            objectName: "transcriptTurnList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            topMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            model: panel.panelModel.turns
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: TranscriptPanelRow {
                required property int index
                x: 16
                width: turnList.width - 32
                windowState: panel.windowState
                theme: panel.theme
                panelModel: panel.panelModel
                highlighted: index === panel.currentTurnIndex
                speakerColumnWidth: panel.speakerColumnWidth
            }

            footer: Item {
                width: turnList.width
                height: mergeSlot.height + 8 + 80

                Loader {
                    id: mergeSlot
                    x: 16
                    y: 8
                    width: parent.width - 32
                    active: panel.panelModel.hasMergeSection
                    sourceComponent: MergeSpeakersSection {
                        windowState: panel.windowState
                        theme: panel.theme
                        panelModel: panel.panelModel
                    }
                }
            }
        }

        // qmllint enable unqualified

        PlayerBar {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            windowState: panel.windowState
            theme: panel.theme
            panelModel: panel.panelModel
        }
    }
}
