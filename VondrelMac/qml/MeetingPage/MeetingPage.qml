import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// A meeting's page in the detail pane: the brief (or its placeholder), the
// title and details, the live card while this meeting is being recorded,
// the speaker chips, the notes, the transcription line and the transcript
// card, in one scrolling column. Every element follows the state; the page
// keeps nothing of its own. The gaps are the elements' own paddings.
Flickable {
    id: page

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    readonly property real zoom: windowState.zoomLevel
    readonly property MeetingPageModel model: pageModel

    // The brief the card shows; kept while the card moves out.
    property var shownBrief: ({})
    readonly property bool showsBrief: AppState.calendar.hasActiveBrief
    readonly property bool showsBriefPlaceholder: AppState.calendar.isGeneratingBrief && !showsBrief
    readonly property bool showsLiveGroup: AppState.recording.isRecording && recordingID !== ""
        && AppState.recording.liveRecordingID === recordingID
    readonly property bool showsDownloadRow: showsLiveGroup && AppState.processing.modelDownloadStatus !== ""
    readonly property bool showsChips: pageModel.speakerNames.length > 0
    // This meeting's own transcription line, whatever else is transcribed
    // beside it.
    readonly property string transcriptionLine: recordingID !== ""
        ? AppState.processing.transcriptionStatuses[recordingID] ?? "" : ""
    readonly property bool showsTranscriptionRow: transcriptionLine !== ""
    readonly property bool showsTranscriptCard: pageModel.turnCount > 0
    readonly property bool showsFailureRow: (pageModel.transcriptionFailure !== "" || pageModel.lacksTranscript)
        && !showsTranscriptionRow && !showsLiveGroup
    // Where the title's top lies in the visible part of the page.
    readonly property real titleMinY: header.y - contentY

    objectName: "meetingPage"
    contentWidth: width
    contentHeight: column.height
    // Room under the end for what an overlay covers.
    bottomMargin: windowState.overlayRoom
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    MeetingPageModel {
        id: pageModel
        library: AppState.library
        processing: AppState.processing
        knowledge: AppState.knowledge
        ai: AppState.ai
        recordingID: page.recordingID
    }

    Binding on shownBrief {
        when: page.showsBrief
        value: AppState.calendar.activeBrief
        restoreMode: Binding.RestoreNone
    }

    // Reported on a change only: where the first layout puts the title
    // (before the first frame) is no scroll.
    QtObject {
        id: internal
        property bool shown: false
    }
    Connections {
        target: page.Window.window
        enabled: !internal.shown
        function onFrameSwapped() { internal.shown = true }
    }
    onTitleMinYChanged: {
        if (internal.shown)
            windowState.updateDetailTitleHidden(titleMinY)
    }

    function openTranscript() {
        windowState.showTranscriptPanel = true
    }

    Column {
        id: column
        objectName: "meetingPageElements"
        x: 56
        width: page.width - 112
        topPadding: 40
        spacing: 0

        // The brief and its placeholder move in from the top as they fade in.
        RevealFromTop {
            objectName: "pageBriefCard"
            width: column.width
            shown: page.showsBrief

            Item {
                width: parent.width
                height: briefCard.height + 16

                MeetingBriefView {
                    id: briefCard
                    objectName: "pageBriefView"
                    width: parent.width
                    brief: page.shownBrief
                    isGenerating: AppState.calendar.isGeneratingBrief
                    theme: page.theme
                    onDismissed: page.windowState.dismissBrief()
                }
            }
        }
        RevealFromTop {
            objectName: "pageBriefPlaceholder"
            width: column.width
            shown: page.showsBriefPlaceholder

            Item {
                width: parent.width
                height: placeholder.height + 16

                BriefLoadingPlaceholder {
                    id: placeholder
                    width: parent.width
                    theme: page.theme
                }
            }
        }

        Item {
            id: header
            objectName: "meetingHeader"
            width: column.width
            height: titleBlock.height + 12

            MeetingTitleBlock {
                id: titleBlock
                objectName: "meetingTitleBlock"
                width: parent.width
                windowState: page.windowState
                theme: page.theme
                model: pageModel
            }
        }

        // qmllint disable unqualified
        HomeSlot {
            objectName: "liveGroupSlot"
            width: column.width
            shown: page.showsLiveGroup
            bottomPadding: 0
            sourceComponent: Column {
                objectName: "liveGroup"
                spacing: 0

                Item {
                    width: column.width
                    height: liveCard.height + 16

                    Rectangle {
                        id: liveCard
                        objectName: "liveCard"
                        width: parent.width
                        height: liveContent.implicitHeight + 32
                        radius: 12
                        color: page.theme.surface
                        border.width: 1
                        border.color: VondrelColors.withOpacity(
                            AppState.recording.isPaused ? VondrelColors.lightAccent2 : VondrelColors.accent, 0.15)

                        LiveControlsContent {
                            id: liveContent
                            x: 16
                            y: 16
                            width: parent.width - 32
                            height: implicitHeight
                            windowState: page.windowState
                            theme: page.theme
                        }
                    }
                }
                HomeSlot {
                    objectName: "modelDownloadSlot"
                    width: column.width
                    shown: page.showsDownloadRow
                    bottomPadding: 8
                    sourceComponent: Row {
                        spacing: 6
                        ModelDownloadStatusRow {
                            anchors.verticalCenter: parent.verticalCenter
                            theme: page.theme
                            text: AppState.processing.modelDownloadStatus
                        }
                    }
                }
            }
        }

        HomeSlot {
            objectName: "speakerChipsSlot"
            width: column.width
            shown: page.showsChips
            bottomPadding: 16
            sourceComponent: Flickable {
                objectName: "speakerChips"
                height: chips.height
                contentWidth: chips.width
                contentHeight: chips.height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentWidth > width
                clip: true

                Row {
                    id: chips
                    spacing: 6

                    Repeater {
                        model: pageModel.speakerChipNames

                        SpeakerChip {
                            required property string modelData
                            required property int index
                            objectName: "speakerChip"
                            theme: page.theme
                            name: modelData
                            // The speaker's colour, as the transcript draws it.
                            color: page.theme.speakerColor(pageModel.speakerChipIDs[index])
                            zoom: page.zoom
                        }
                    }
                }
            }
        }

        // qmllint enable unqualified

        NotesArea {
            objectName: "notesArea"
            width: column.width
            windowState: page.windowState
            theme: page.theme
            recordingID: page.recordingID
            typedNotes: pageModel.typedNotes
            enhancedNotes: pageModel.enhancedNotes
            hasSummary: pageModel.hasSummary
            editedLines: pageModel.editedLines
            bannerText: pageModel.bannerText
            badgeModelName: pageModel.badgeModelName
            hasSpeech: pageModel.hasSpeech
            notesAdvice: pageModel.notesAdvice
            notesFix: pageModel.notesFix
            notesFixLabel: pageModel.notesFixLabel
        }

        // qmllint disable unqualified
        HomeSlot {
            objectName: "transcriptionStatusSlot"
            width: column.width
            shown: page.showsTranscriptionRow
            bottomPadding: 0
            sourceComponent: Item {
                height: statusRow.height + 12

                Row {
                    id: statusRow
                    y: 12
                    spacing: 8
                    TranscriptionStatusRow {
                        anchors.verticalCenter: parent.verticalCenter
                        windowState: page.windowState
                        theme: page.theme
                        text: page.transcriptionLine
                        availableWidth: column.width
                    }
                }
            }
        }

        HomeSlot {
            objectName: "transcriptionFailureSlot"
            width: column.width
            shown: page.showsFailureRow
            bottomPadding: 0
            sourceComponent: Item {
                height: failureRow.height + 12

                TranscriptionFailureRow {
                    id: failureRow
                    y: 12
                    width: parent.width
                    windowState: page.windowState
                    theme: page.theme
                    recordingID: page.recordingID
                    text: pageModel.transcriptionFailure !== "" ? pageModel.transcriptionFailure
                        : "This meeting has no transcript."
                    placement: pageModel.transcriptionFailure !== ""
                        ? OnboardingOptions.transcriptionPlacement(AppState.settings.transcriptionTier,
                                                                   AppState.settings.transcriptionLanguage) : ""
                }
            }
        }

        HomeSlot {
            objectName: "transcriptCardSlot"
            width: column.width
            shown: page.showsTranscriptCard
            bottomPadding: 0
            sourceComponent: Item {
                height: card.height + 16

                TranscriptCard {
                    id: card
                    y: 16
                    width: parent.width
                    windowState: page.windowState
                    theme: page.theme
                    turnCount: pageModel.turnCount
                    onClicked: page.openTranscript()
                }
            }
        }

        // qmllint enable unqualified

        // Room below the last element.
        Item {
            objectName: "meetingPageEnd"
            width: column.width
            height: 60
        }
    }
}
