import QtQuick
import VondrelCore
import VondrelMac

// A meeting's notes section: the user's notes beside the AI summary with a
// divider between them, and the progress banner under them while a summary
// or an e-mail is being made for this meeting. Edits go straight to the
// library; the host hands back what the library holds.
Item {
    id: area
    objectName: "notesArea"

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property string recordingID
    required property string typedNotes
    required property string enhancedNotes
    // The summary column, its header and the divider exist only with one.
    required property bool hasSummary
    // Lines of the summary the user changed; empty marks nothing.
    required property list<int> editedLines
    // "" shows no banner.
    required property string bannerText
    // "" shows no badge.
    required property string badgeModelName
    // False keeps Regenerate disabled.
    required property bool hasSpeech
    // Why notes made unasked were not written; "" shows no strip. Its fix
    // ("modelHub", "settings" or "") and the fix's button text.
    property string notesAdvice: ""
    property string notesFix: ""
    property string notesFixLabel: ""

    readonly property real notesWidth: MeetingPageRules.notesColumnWidth(notesSplit.width,
        windowState.notesDividerPosition, hasSummary)
    readonly property real summaryWidth: MeetingPageRules.summaryColumnWidth(notesSplit.width,
        windowState.notesDividerPosition)

    // The strip under the split (the banner, or else the advice) with its gap.
    readonly property real stripHeight: banner.visible ? banner.height + 8 : advice.visible ? advice.height + 8 : 0
    // What the split keeps above the strip: a long strip in a narrow column
    // makes the section taller instead of rising over what stands above it.
    readonly property real leastSplitHeight: 200

    // 480 ideally, never below 360, with 16 above and 8 below.
    implicitHeight: 16 + Math.max(480, stripHeight + leastSplitHeight) + 8
    implicitWidth: 600

    Item {
        id: stack
        objectName: "notesStack"
        y: 16
        width: area.width
        height: Math.max(360, area.stripHeight + area.leastSplitHeight, area.height - 24)

        // The columns keep 200 each; a split narrower than that overflows
        // to the right and is cut there.
        Item {
            id: notesSplit
            objectName: "notesSplit"
            width: parent.width
            height: parent.height - area.stripHeight
            clip: true

            Item {
                id: notesColumn
                objectName: "notesColumn"
                width: area.notesWidth
                height: notesSplit.height

                Text {
                    id: notesLabel
                    objectName: "notesLabel"
                    text: "NOTES"
                    font: VondrelFonts.tracked(VondrelFonts.mono(10, area.windowState.zoomLevel), 1)
                    color: area.theme.textSecondary
                }
                NotesEditor {
                    objectName: "notesEditor"
                    anchors.top: notesLabel.bottom
                    anchors.topMargin: 8
                    anchors.bottom: parent.bottom
                    width: parent.width
                    theme: area.theme
                    storedText: area.typedNotes
                    placeholder: "Type your notes here\u2026"
                    onEdited: text => AppState.library.updateTypedNotes(text, area.recordingID)
                }
            }

            NotesDivider {
                objectName: "notesDivider"
                z: 1
                visible: area.hasSummary
                x: notesColumn.width
                height: notesSplit.height
                windowState: area.windowState
                theme: area.theme
                split: notesSplit
            }

            // Qt 6.4 cannot bind a Loader's component to this file's ids, so
            // the component reaches them unqualified.
            // qmllint disable unqualified
            Loader {
                objectName: "summarySlot"
                active: area.hasSummary
                x: notesColumn.width + 4
                width: area.summaryWidth
                height: notesSplit.height
                sourceComponent: NotesSummaryColumn {
                    windowState: area.windowState
                    theme: area.theme
                    recordingID: area.recordingID
                    enhancedNotes: area.enhancedNotes
                    editedLines: area.editedLines
                    badgeModelName: area.badgeModelName
                    hasSpeech: area.hasSpeech
                }
            }
            // qmllint enable unqualified
        }

        NotesAdviceStrip {
            id: advice
            objectName: "notesAdvice"
            visible: area.notesAdvice !== "" && !banner.visible
            anchors.bottom: parent.bottom
            width: parent.width
            theme: area.theme
            recordingID: area.recordingID
            text: area.notesAdvice
            fix: area.notesFix
            fixLabel: area.notesFixLabel
            zoomLevel: area.windowState.zoomLevel
        }

        NotesProgressBanner {
            id: banner
            objectName: "notesBanner"
            visible: area.bannerText !== ""
            anchors.bottom: parent.bottom
            width: parent.width
            theme: area.theme
            text: area.bannerText
            zoomLevel: area.windowState.zoomLevel
        }
    }
}
