import QtQuick
import VondrelCore
import VondrelMac

// What the home screen shows when the sidebar's filter admits no recording:
// the dictionary card, a line saying what is empty (the library, or the
// folder, calls, memos or person the filter names), how recording starts,
// and buttons to record or import. Its texts follow the zoom.
Item {
    id: empty

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property real zoom: VondrelZoom.factor
    readonly property font headingFont: VondrelFonts.serifItalic(22, zoom)
    readonly property font sentenceFont: VondrelFonts.sans(13, Font.Normal, zoom)
    // The shortcut of "New Recording" as the menu binds it, set in the
    // monospaced face.
    readonly property string keyText: keys.keyTextFor("newRecording")
    readonly property font keyFont: VondrelFonts.mono(11, zoom)

    implicitHeight: stack.implicitHeight

    ShortcutTable {
        id: keys
    }

    Column {
        id: stack
        width: Math.min(340, empty.width)
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 40
        spacing: 24

        DictionaryCard {
            objectName: "emptyLibraryCard"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(280, stack.width)
            tilt: -2
            theme: empty.theme
        }
        Text {
            objectName: "emptyLibraryHeading"
            width: stack.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: MainWindowRules.emptyListHeading(empty.windowState.sidebarFilter,
                                                   empty.windowState.sidebarFilterValue)
            textFormat: Text.PlainText
            font: empty.headingFont
            color: empty.theme.text
        }
        // Three runs that wrap as one paragraph.
        Text {
            objectName: "emptyLibrarySentence"
            width: stack.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.RichText
            text: qsTr("Vondrel will auto-detect your next meeting, or press ")
                + "<span style=\"font-family:'" + empty.keyFont.family + "'; font-size:" + empty.keyFont.pointSize
                + "pt\">" + empty.keyText + "</span>" + qsTr(" to start a manual recording.")
            font: empty.sentenceFont
            color: empty.theme.textSecondary
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            PressButton {
                objectName: "emptyRecordButton"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Record")
                icon.name: "mic.fill"
                color: VondrelColors.tomato
                size: PressButton.Md
                isDark: empty.theme.isDark
                // Starts a recording, or stops the one the filter hides.
                onClicked: AppState.recording.toggleRecording()
            }
            QuietButton {
                objectName: "emptyImportButton"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Import Audio")
                icon.name: "square.and.arrow.down"
                isDark: empty.theme.isDark
                // The file chooser is modal: it opens once the click is over.
                onClicked: Qt.callLater(() => AppState.processing.importAudioFile()) // qmllint disable type
            }
        }
    }
}
