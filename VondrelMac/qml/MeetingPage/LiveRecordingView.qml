import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The recording in progress as the library list's live card shows it: title,
// source, start and speakers heard, the running time, the input level, the
// recording's three controls, the last lines heard and the live insights.
// Everything is read from the state; the view keeps nothing of its own but
// the copies it re-reads when the library announces a change.
Item {
    id: view

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID

    readonly property real zoom: windowState.zoomLevel
    readonly property bool isPaused: AppState.recording.isPaused
    readonly property bool showsInsights: AppState.recording.isRecording
        && (AppState.recording.liveSuggestions.count > 0 || AppState.recording.isGeneratingSuggestions)

    // The recording's list row and its transcript, read again on the
    // library's change signals (they are not properties QML can follow).
    property var recording: ({})
    property var turns: []
    readonly property var turnRows: MeetingPageRules.liveTurnRows(turns)
    readonly property int speakerCount: MeetingPageRules.detectedSpeakerCount(turns)

    function reread() {
        recording = AppState.library.recordingItem(recordingID)
        turns = AppState.library.transcriptTurns(recordingID)
    }

    objectName: "liveRecordingView"
    implicitHeight: sections.implicitHeight
    onRecordingIDChanged: reread()
    Component.onCompleted: reread()

    Connections {
        target: AppState.library
        function onAllRecordingsChanged() { view.reread() }
        function onTranscriptByRecordingChanged() { view.reread() }
        function onSpeakerNamesByRecordingChanged() { view.reread() }
    }

    // The five sections one under the other, sized by the host's width: the
    // header, the level meter and the controls, whose heights never change,
    // then the lines heard and the insights, which grow.
    Column {
        id: sections
        width: view.width
        spacing: 0

        // ---- Header: what is recorded, since when, and for how long ----------------
        Item {
            objectName: "liveHeader"
            width: view.width
            height: Math.max(titleColumn.implicitHeight, elapsedPill.height) + 56

            Column {
                id: titleColumn
                x: 28
                y: 28
                width: elapsedPill.x - 28 - 8
                spacing: 6

                Text {
                    objectName: "liveTitle"
                    width: parent.width
                    text: view.recording.title ?? ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: VondrelFonts.serifItalic(24, view.zoom)
                    color: view.theme.text
                }
                Row {
                    objectName: "liveInfoLine"
                    spacing: 10

                    SourcePill {
                        objectName: "liveSourcePill"
                        anchors.verticalCenter: parent.verticalCenter
                        source: RecordingCardRules.sourceWord(view.recording.source ?? "")
                        Accessible.role: Accessible.StaticText
                        Accessible.name: MeetingPageRules.sourceLabel(view.recording.source ?? "")
                    }
                    Text {
                        objectName: "liveStarted"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Started %1").arg(view.recording.relativeTime ?? "")
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(12, Font.Normal, view.zoom)
                        color: view.theme.textSecondary
                    }
                    Rectangle {
                        objectName: "liveSpeakerDot"
                        visible: view.speakerCount >= 1
                        anchors.verticalCenter: parent.verticalCenter
                        width: 3
                        height: 3
                        radius: 1.5
                        color: view.theme.textTertiary
                    }
                    Text {
                        objectName: "liveSpeakerCount"
                        visible: view.speakerCount >= 1
                        anchors.verticalCenter: parent.verticalCenter
                        text: ControlRules.countText(view.speakerCount, qsTr("speaker"), qsTr("speakers")) + qsTr(" detected")
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(12, Font.Normal, view.zoom)
                        color: view.theme.textSecondary
                    }
                }
            }

            Rectangle {
                id: elapsedPill
                objectName: "liveElapsedPill"
                x: parent.width - 28 - width
                y: 28
                width: elapsedRow.implicitWidth + 24
                height: elapsedRow.implicitHeight + 12
                radius: 8
                color: VondrelColors.withOpacity(VondrelColors.tomato, 0.08)
                border.width: 1
                border.color: VondrelColors.withOpacity(VondrelColors.tomato, 0.18)

                Row {
                    id: elapsedRow
                    x: 12
                    y: 6
                    spacing: 6

                    Rectangle {
                        id: breathingDot
                        objectName: "liveRecordingDot"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: VondrelColors.tomato
                        PulseAnimation on opacity { dot: breathingDot }
                    }
                    Text {
                        objectName: "liveElapsedTime"
                        anchors.verticalCenter: parent.verticalCenter
                        text: MainWindowRules.elapsedTimeLabel(AppState.recording.recordingElapsedSeconds) // qmllint disable type
                        textFormat: Text.PlainText
                        font: VondrelFonts.mono(12, view.zoom)
                        color: VondrelColors.tomato
                    }
                }
            }
        }

        // ---- The input level ---------------------------------------------------------
        Item {
            width: view.width
            height: 56 + 16

            WaveformView {
                objectName: "liveWaveform"
                x: 28
                width: parent.width - 56
                height: 56
                levels: AppState.recording.audioLevels
                isPaused: view.isPaused
                theme: view.theme
            }
        }

        // ---- The recording's controls ----------------------------------------------------
        // Above the sections that grow, so that they keep their place as
        // lines and insights arrive.
        Item {
            objectName: "liveControls"
            width: view.width
            height: endButton.implicitHeight + 56

            QuietButton {
                objectName: "liveCancelButton"
                x: 28
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Cancel")
                icon.name: "xmark"
                isDark: view.theme.isDark
                Accessible.description: toolTipText
                readonly property string toolTipText: qsTr("Discard this recording")
                ToolTip.text: toolTipText
                ToolTip.visible: hovered
                ToolTip.delay: 600
                // The window asks first; only ever the recording in progress.
                onClicked: view.windowState.discardTargetID = view.recordingID
            }
            QuietButton {
                objectName: "livePauseButton"
                x: endButton.x - 12 - width
                anchors.verticalCenter: parent.verticalCenter
                text: view.isPaused ? qsTr("Resume") : qsTr("Pause")
                icon.name: view.isPaused ? "play.fill" : "pause.fill"
                isDark: view.theme.isDark
                onClicked: AppState.recording.togglePause()
            }
            PressButton {
                id: endButton
                objectName: "liveEndButton"
                x: parent.width - 28 - width
                anchors.verticalCenter: parent.verticalCenter
                // The action's name wherever it is offered: sidebar, tray and menu.
                text: qsTr("Stop Recording")
                icon.name: "stop.fill"
                color: VondrelColors.tomato
                inkText: false
                size: PressButton.Md
                isDark: view.theme.isDark
                onClicked: AppState.recording.toggleRecording()
            }
        }

        // ---- The last lines heard ------------------------------------------------------
        Item {
            objectName: "liveTranscript"
            visible: view.turnRows.length > 0
            width: view.width
            height: visible ? turnColumn.implicitHeight + 16 : 0

            Column {
                id: turnColumn
                x: 28
                width: parent.width - 56
                spacing: 6

                // Qt 6.4 cannot bind the rows to this file's ids, so they reach them unqualified.
                // qmllint disable unqualified
                Repeater {
                    model: view.turnRows

                    Row {
                        id: turnRow
                        required property var modelData
                        readonly property bool emphasised: modelData.emphasised

                        objectName: "liveTurnRow"
                        width: turnColumn.width
                        spacing: 10

                        Rectangle {
                            objectName: "liveTurnDot"
                            y: 6
                            width: 8
                            height: 8
                            radius: 4
                            color: view.theme.speakerColor(turnRow.modelData.speakerLocalID)
                        }
                        Text {
                            objectName: "liveTurnText"
                            width: turnRow.width - 18
                            text: turnRow.modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: VondrelFonts.serif(15, view.zoom)
                            lineHeightMode: Text.FixedHeight
                            lineHeight: turnMetrics.lineSpacing + 4
                            color: turnRow.emphasised ? view.theme.text : view.theme.textSecondary

                            FontMetrics {
                                id: turnMetrics
                                font: VondrelFonts.serif(15, view.zoom)
                            }
                        }
                    }
                }
                // qmllint enable unqualified
            }
        }

        // ---- Live insights ---------------------------------------------------------------
        Item {
            id: insightsSlot
            objectName: "liveInsightsSlot"
            width: view.width
            // Fades in while rising from below, and out the same way.
            opacity: view.showsInsights ? 1 : 0
            visible: opacity > 0
            height: visible ? insights.height + 12 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

            Rectangle {
                id: insights
                objectName: "liveInsights"
                x: 28
                width: parent.width - 56
                height: insightsColumn.implicitHeight
                radius: 10
                color: view.theme.surface
                border.width: 1
                border.color: VondrelColors.withOpacity(VondrelColors.violet, 0.18)
                clip: true
                transform: Translate { y: (1 - insightsSlot.opacity) * 12 }
                Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

                Column {
                    id: insightsColumn
                    objectName: "liveInsightsColumn"
                    width: parent.width
                    spacing: 0

                    Item {
                        width: parent.width
                        height: insightsHeader.implicitHeight + 20

                        Row {
                            id: insightsHeader
                            x: 16
                            y: 10
                            spacing: 8

                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 12
                                height: 12
                                name: "sparkles"
                                color: VondrelColors.violet
                            }
                            EyebrowLabel {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("AI Insights")
                                color: VondrelColors.violet
                            }
                        }
                        Spinner {
                            objectName: "liveInsightsSpinner"
                            visible: AppState.recording.isGeneratingSuggestions
                            anchors.verticalCenter: insightsHeader.verticalCenter
                            x: parent.width - 16 - width
                            // A small indicator at half its size.
                            width: 8
                            height: 8
                            color: view.theme.textSecondary
                        }
                    }
                    Rectangle {
                        objectName: "liveInsightsDivider"
                        visible: AppState.recording.liveSuggestions.count > 0
                        width: parent.width
                        height: 1
                        color: VondrelColors.withOpacity(view.theme.text, 0.08)
                    }
                    Column {
                        visible: AppState.recording.liveSuggestions.count > 0
                        x: 16
                        width: parent.width - 32
                        topPadding: 10
                        bottomPadding: 10
                        spacing: 8

                        // Qt 6.4 cannot bind the rows to this file's ids, so they reach them unqualified.
                        // qmllint disable unqualified
                        Repeater {
                            model: AppState.recording.liveSuggestions

                            Row {
                                id: suggestionRow
                                required property string icon
                                required property string category
                                required property string text
                                readonly property color tint: MeetingPageRules.suggestionColor(category, view.theme.textSecondary)

                                objectName: "liveSuggestionRow"
                                width: parent.width
                                spacing: 10

                                SymbolIcon {
                                    objectName: "liveSuggestionIcon"
                                    y: 2
                                    width: 16
                                    height: 11
                                    name: suggestionRow.icon
                                    color: suggestionRow.tint
                                }
                                Column {
                                    width: suggestionRow.width - 26
                                    spacing: 2

                                    Text {
                                        objectName: "liveSuggestionCategory"
                                        text: ControlRules.uppercased(suggestionRow.category)
                                        textFormat: Text.PlainText
                                        font: VondrelFonts.mono(9, view.zoom)
                                        color: view.theme.textTertiary
                                    }
                                    Text {
                                        objectName: "liveSuggestionText"
                                        width: parent.width
                                        text: suggestionRow.text
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font: VondrelFonts.sans(12, Font.Normal, view.zoom)
                                        color: view.theme.text
                                    }
                                }
                            }
                        }
                        // qmllint enable unqualified
                    }
                }
            }
        }
    }
}
