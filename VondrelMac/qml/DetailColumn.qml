import QtQuick
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The regular layout's detail column: the header row over the detail
// content, which routes the window state to the home page or a recording's
// page with the transcript panel and the chat column beside it.
Rectangle {
    id: detail

    required property MainWindowState windowState
    required property VondrelTheme theme

    // Counts the library's changes, so that what is looked up by id follows them.
    property int libraryRevision: 0
    // An id the library does not list routes as none.
    readonly property bool showsMeeting: windowState.detailRecordingID !== ""
        && libraryRevision >= 0 && AppState.library.hasRecording(windowState.detailRecordingID)

    // The full chat panel stands in for the page's body.
    readonly property bool showsFullChat: ChatRules.conversationPlace(windowState.chatMode, windowState.inlineChatExpanded,
        0) === "fullPanel"
    readonly property MeetingPage shownPage: meetingPageSlot.item as MeetingPage
    // The chat's fields take questions only about a transcript with speech.
    readonly property bool hasUsableTranscript: shownPage !== null && shownPage.model.hasSpeech

    color: theme.background

    // The player stands only in its meeting's transcript panel: once that
    // panel or that meeting's page goes (a page over the window, or the
    // compact recorder in a narrow one, hides them too), the sound pauses.
    readonly property bool showsPlayer: visible && transcriptPanel.shown && AppState.playback.playbackRecordingID !== ""
        && windowState.detailRecordingID === AppState.playback.playbackRecordingID
    onShowsPlayerChanged: {
        if (!showsPlayer)
            AppState.playback.pause()
    }

    // The chat's conversation is the page's on screen.
    Binding {
        target: AppState.knowledge
        property: "chatRecordingID"
        value: detail.showsMeeting ? detail.windowState.detailRecordingID : ""
    }

    Connections {
        target: AppState.library
        function onAllRecordingsChanged() { ++detail.libraryRevision }
        function onTranscriptByRecordingChanged() { ++detail.libraryRevision }
        function onSpeakerNamesByRecordingChanged() { ++detail.libraryRevision }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header row: 20 points in on both sides, 28 high, 14 below the top;
        // the page starts below its tallest chip, so nothing scrolls under one.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 14 + Math.ceil(headerBar.drawnBottom)

            HeaderBar {
                id: headerBar
                objectName: "headerBar"
                x: 20
                y: 14
                width: parent.width - 40
                height: 28
                windowState: detail.windowState
                theme: detail.theme
            }
        }

        // The main column and, at the trailing edge, the transcript panel and
        // the chat column, placed by their widths (see SideColumn).
        Item {
            id: detailContent
            objectName: "detailContent"
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The main column: the home page, or the recording's page.
            // Qt 6.4 cannot bind a Loader's component to this file's ids, so
            // the components reach them unqualified.
            // qmllint disable unqualified
            Item {
                width: detailContent.width - transcriptPanel.width - chatColumn.width
                height: detailContent.height
                clip: true

                TransitionSlot {
                    objectName: "homeColumn"
                    anchors.fill: parent
                    shown: !detail.showsMeeting
                    edge: Qt.LeftEdge

                    // The home screen pads its own column, so that it
                    // scrolls under the top edge with its scroll bar at the side.
                    Loader {
                        objectName: "homeSlot"
                        anchors.fill: parent
                        sourceComponent: HomeScreen {
                            windowState: detail.windowState
                            theme: detail.theme
                        }
                    }
                }
                TransitionSlot {
                    objectName: "meetingColumn"
                    anchors.fill: parent
                    shown: detail.showsMeeting
                    edge: Qt.RightEdge

                    // The page's body (or the full chat panel in its place)
                    // over the chat bar.
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0

                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true

                            Loader {
                                id: meetingPageSlot
                                objectName: "meetingPageSlot"
                                anchors.fill: parent
                                active: detail.showsMeeting
                                visible: !detail.showsFullChat
                                sourceComponent: MeetingPage {
                                    windowState: detail.windowState
                                    theme: detail.theme
                                    recordingID: detail.windowState.detailRecordingID
                                }
                            }
                            Loader {
                                objectName: "chatPanelSlot"
                                anchors.fill: parent
                                active: detail.showsMeeting && detail.showsFullChat
                                sourceComponent: ChatPanel {
                                    windowState: detail.windowState
                                    theme: detail.theme
                                    recordingID: detail.windowState.detailRecordingID
                                    title: detail.shownPage ? detail.shownPage.model.title : ""
                                    hasUsableTranscript: detail.hasUsableTranscript
                                }
                            }
                        }
                        Loader {
                            objectName: "chatBarSlot"
                            Layout.fillWidth: true
                            active: detail.showsMeeting
                            sourceComponent: ChatInputBar {
                                windowState: detail.windowState
                                theme: detail.theme
                                recordingID: detail.windowState.detailRecordingID
                                hasUsableTranscript: detail.hasUsableTranscript
                            }
                        }
                    }
                }
            }

            // qmllint enable unqualified

            // Built from the id alone: it stands also for an id the library
            // does not list.
            SideColumn {
                id: transcriptPanel
                objectName: "transcriptPanel"
                anchors.right: chatColumn.left
                height: detailContent.height
                shown: detail.windowState.showTranscriptPanel && detail.windowState.detailRecordingID !== ""
                columnWidth: 440
                color: detail.theme.background
                ruleColor: Qt.rgba(detail.theme.text.r, detail.theme.text.g, detail.theme.text.b, 0.1)

                // qmllint disable unqualified
                Loader {
                    objectName: "transcriptPanelSlot"
                    anchors.fill: parent
                    active: detail.windowState.detailRecordingID !== ""
                    sourceComponent: TranscriptPanel {
                        windowState: detail.windowState
                        theme: detail.theme
                        recordingID: detail.windowState.detailRecordingID
                    }
                }
                // qmllint enable unqualified
            }

            SideColumn {
                id: chatColumn
                objectName: "chatColumn"
                anchors.right: detailContent.right
                height: detailContent.height
                shown: detail.windowState.chatMode === "sidebar" && detail.windowState.inlineChatExpanded
                    && detail.showsMeeting
                columnWidth: 360
                color: detail.theme.surfaceAlt
                ruleColor: VondrelColors.divider

                // qmllint disable unqualified
                Loader {
                    objectName: "chatColumnSlot"
                    anchors.fill: parent
                    active: detail.showsMeeting
                    sourceComponent: InlineChatPanel {
                        windowState: detail.windowState
                        theme: detail.theme
                        recordingID: detail.windowState.detailRecordingID
                        hasUsableTranscript: detail.hasUsableTranscript
                    }
                }
                // qmllint enable unqualified
            }
        }
    }
}
