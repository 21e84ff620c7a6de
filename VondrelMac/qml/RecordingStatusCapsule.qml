import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The running recording in the header: a breathing red dot (a pause glyph
// while paused) and the elapsed time ("2:05", "2:05 paused") in a faint red
// capsule. The capsule's red is the same in both states; only the glyph and
// the text change. A click, Space or Return leads to the recording (the
// host says how, `clicked`); disabled, it only shows the recording.
T.AbstractButton {
    id: capsule

    required property VondrelTheme theme
    property real zoom: 1.0
    property bool isPaused: AppState.recording.isPaused
    // (A 64-bit count, which this version's lint has no type for.)
    property int elapsedSeconds: AppState.recording.recordingElapsedSeconds // qmllint disable type

    readonly property string label: MainWindowRules.elapsedTimeLabel(elapsedSeconds) + (isPaused ? " paused" : "")
    readonly property color tint: isPaused ? VondrelColors.lightAccent2 : VondrelColors.accent

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8
    focusPolicy: Qt.StrongFocus
    text: "Recording " + label
    Accessible.role: Accessible.Button
    Accessible.name: text
    opacity: pressed ? 0.6 : 1

    Keys.onReturnPressed: capsule.clicked()
    Keys.onEnterPressed: capsule.clicked()

    HoverHandler {
        enabled: capsule.enabled
        cursorShape: Qt.PointingHandCursor
    }

    Rectangle {
        objectName: "capsuleFill"
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(capsule.tint.r, capsule.tint.g, capsule.tint.b, 0.08)
        border.width: 1
        border.color: Qt.rgba(capsule.tint.r, capsule.tint.g, capsule.tint.b, 0.15)
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7

            // Made afresh each time it shows, so the pulse starts over after
            // a resume.
            Loader {
                objectName: "recordingDot"
                anchors.fill: parent
                active: !capsule.isPaused
                sourceComponent: Rectangle {
                    id: breathingDot
                    radius: width / 2
                    color: VondrelColors.accent
                    PulseAnimation on opacity { dot: breathingDot }
                }
            }
            SymbolIcon {
                objectName: "pauseGlyph"
                anchors.fill: parent
                visible: capsule.isPaused
                name: "pause.fill"
                color: VondrelColors.lightAccent2
            }
        }
        Text {
            objectName: "capsuleLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: capsule.label
            textFormat: Text.PlainText
            font: VondrelFonts.mono(11, capsule.zoom)
            color: capsule.isPaused ? VondrelColors.lightAccent2 : capsule.theme.textSecondary
        }
    }

    VondrelFocusRing {
        cornerRadius: capsule.height / 2
    }
}
