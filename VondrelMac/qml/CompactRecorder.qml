pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The narrow window's recorder: one centred column that starts a recording
// and, while one runs, shows its levels, the elapsed time, the pause and the
// pause/resume and stop buttons. It keeps no state of its own.
Item {
    id: recorder

    required property MainWindowState windowState
    required property VondrelTheme theme
    // The time the next meeting's colour is judged against: the state's
    // clock, read again on its minute tick and on each change the recorder shows.
    property date now: clock.time

    readonly property real zoom: windowState.zoomLevel
    readonly property bool isRecording: AppState.recording.isRecording
    readonly property bool isPaused: AppState.recording.isPaused

    anchors.fill: parent

    QtObject {
        id: clock
        property date time: AppState.now()
        function read() { time = AppState.now() }
    }
    Connections {
        target: AppState
        function onMinuteTick() { clock.read() }
    }
    Connections {
        target: AppState.calendar.upcomingEvents
        function onCountChanged() { clock.read() }
        function onDataChanged() { clock.read() }
        function onModelReset() { clock.read() }
    }
    Connections {
        target: AppState.recording
        function onIsRecordingChanged() { clock.read() }
    }

    // A round button face: a filled circle with a ring and a white or ink
    // symbol, optionally on a hard shadow circle.
    component RoundFaceButton: AbstractButton {
        id: face

        required property VondrelTheme theme
        required property real diameter
        required property string symbol
        required property real symbolSize
        required property color fill
        required property color symbolColor
        required property real ringWidth
        property real shadowOffset: 0

        implicitWidth: diameter
        implicitHeight: diameter
        Accessible.role: Accessible.Button
        Accessible.name: text

        background: Item {
            Rectangle {
                objectName: "faceShadow"
                visible: face.shadowOffset > 0
                x: face.shadowOffset
                y: face.shadowOffset
                width: face.diameter
                height: face.diameter
                radius: width / 2
                color: face.theme.text
            }
            Rectangle {
                objectName: "faceCircle"
                width: face.diameter
                height: face.diameter
                radius: width / 2
                color: face.fill
                border.width: face.ringWidth
                border.color: face.theme.text
            }
        }
        contentItem: Item {
            SymbolIcon {
                objectName: "faceSymbol"
                anchors.centerIn: parent
                width: face.symbolSize
                height: face.symbolSize
                name: face.symbol
                color: face.symbolColor
            }
        }
    }

    ColumnLayout {
        id: idleColumn
        objectName: "compactRecordPrompt"
        visible: !recorder.isRecording
        anchors.centerIn: parent
        width: Math.min(parent.width, 320)
        spacing: 20

        LantroveMark {
            Layout.alignment: Qt.AlignHCenter
            size: 40
            shadowColor: VondrelColors.tomato
            shadowOffset: 3
        }

        RoundFaceButton {
            objectName: "compactRecordButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Record"
            theme: recorder.theme
            diameter: 96
            symbol: "mic.fill"
            symbolSize: 36
            fill: VondrelColors.tomato
            symbolColor: "white"
            ringWidth: 2
            shadowOffset: 5
            onClicked: AppState.recording.toggleRecording()

            SpringPressModifier {}
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Tap to record")
            font: VondrelFonts.sans(13, Font.Normal, recorder.zoom)
            color: recorder.theme.textSecondary
        }

        AudioSourcePicker {
            objectName: "compactAudioSourcePicker"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(implicitWidth, 260)
            theme: recorder.theme
            isCompact: true
        }

        // The first upcoming meeting alone, when there is one.
        Repeater {
            model: AppState.calendar.upcomingEvents

            ColumnLayout {
                id: hint

                required property int index
                required property string title
                required property date startDate
                readonly property real secondsAway: (startDate.getTime() - recorder.now.getTime()) / 1000

                objectName: "nextMeetingHint"
                visible: index === 0
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: idleColumn.width
                Layout.topMargin: 8
                spacing: 2

                Text {
                    objectName: "nextMeetingTitle"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: idleColumn.width
                    text: hint.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: VondrelFonts.sans(12, Font.Medium, recorder.zoom)
                    color: recorder.theme.textSecondary
                }
                Text {
                    objectName: "nextMeetingTime"
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: Qt.formatTime(hint.startDate, "h:mm AP")
                    font: VondrelFonts.mono(10, recorder.zoom)
                    color: hint.secondsAway >= 0 && hint.secondsAway <= 300 ? VondrelColors.lightAccent2 : recorder.theme.textTertiary
                }
            }
        }
    }

    ColumnLayout {
        objectName: "compactRecordingControls"
        visible: recorder.isRecording
        anchors.centerIn: parent
        width: parent.width
        spacing: 20

        CompactWaveformView {
            objectName: "compactWaveform"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.preferredHeight: 80
            levels: AppState.recording.audioLevels
            isPaused: recorder.isPaused
            theme: recorder.theme
        }

        Text {
            objectName: "compactElapsed"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: MainWindowRules.elapsedTimeLabel(AppState.recording.recordingElapsedSeconds) // qmllint disable type
            font: VondrelFonts.mono(28, recorder.zoom)
            color: recorder.isPaused ? VondrelColors.tomato : recorder.theme.text
        }

        Text {
            objectName: "compactPausedLabel"
            visible: recorder.isPaused
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("paused")
            font: {
                const font = VondrelFonts.tracked(VondrelFonts.sans(12, Font.Normal, recorder.zoom), 1)
                font.capitalization = Font.AllUppercase
                return font
            }
            color: VondrelColors.tomato
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16

            RoundFaceButton {
                objectName: "compactPauseButton"
                text: recorder.isPaused ? "Resume" : "Pause"
                theme: recorder.theme
                diameter: 44
                symbol: recorder.isPaused ? "play.fill" : "pause.fill"
                symbolSize: 16
                // White in both schemes, so its glyph is ink in both: the
                // dark scheme's cream text would vanish on it.
                fill: "white"
                symbolColor: VondrelColors.ink
                ringWidth: 1.5
                onClicked: AppState.recording.togglePause()
            }
            RoundFaceButton {
                objectName: "compactStopButton"
                text: "Stop"
                theme: recorder.theme
                diameter: 44
                symbol: "stop.fill"
                symbolSize: 16
                fill: VondrelColors.tomato
                symbolColor: "white"
                ringWidth: 1.5
                onClicked: AppState.recording.toggleRecording()
            }
        }
    }
}
