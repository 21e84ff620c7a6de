import QtQuick
import VondrelCore
import VondrelMac

// The library's recordings that the sidebar's filter admits, in library
// order, one row each: the recording being made as the live card, every
// other one as a card in its source's colour that opens the recording's
// page and offers its menu on a right click. The first row of each day has
// the day's name above it. No scrolling of its own.
Column {
    id: list

    required property MainWindowState windowState
    required property VondrelTheme theme
    readonly property int count: filtered.count
    // The live recording view the live card shows: the live row is the
    // recording in progress, whatever is selected.
    // qmllint disable unqualified
    property Component liveRecordingView: Component {
        LiveRecordingView {
            windowState: list.windowState
            theme: list.theme
            recordingID: AppState.recording.liveRecordingID
        }
    }
    // qmllint enable unqualified
    // The card whose title is being edited; empty for none.
    property string editingRecordingID: ""
    readonly property alias contextMenu: cardMenu

    objectName: "recordingsList"

    RecordingFilterModel {
        id: filtered
        library: AppState.library
        filterName: list.windowState.sidebarFilter
        filterValue: list.windowState.sidebarFilterValue
    }

    // The detail pane moves to the page over 0.3 s with an ease in and out.
    function openRecording(recordingID: string) {
        list.windowState.detailRecordingID = recordingID
    }

    // Qt 6.4 cannot bind the rows' components to this file's ids, so the
    // rows reach them unqualified.
    // qmllint disable unqualified
    Repeater {
        model: filtered

        Item {
            id: row

            // The row's roles; "id" cannot be a property name of its own.
            required property var model
            readonly property string recordingID: model.id
            readonly property bool isLive: AppState.recording.isRecording
                && AppState.recording.liveRecordingID === recordingID

            // The day's name above the first row of its day; empty below it.
            readonly property string daySection: model.daySection ?? ""
            readonly property real sectionHeight: daySection === "" ? 0
                : dayHeader.implicitHeight + dayHeader.topGap + 10

            width: list.width
            height: sectionHeight + (isLive ? liveRow.height + 20 : cardRow.height + 14)

            EyebrowLabel {
                id: dayHeader
                objectName: "daySectionHeader"
                // Room above a day that follows another; none above the first.
                readonly property real topGap: row.y > 0 ? 18 : 0
                y: topGap
                visible: row.daySection !== ""
                text: row.daySection
                color: list.theme.textTertiary
            }

            // A row makes only what it shows, so a live row has no card and
            // the other rows no pulsing dot.
            Loader {
                id: liveRow
                y: row.sectionHeight
                width: row.width
                active: row.isLive
                sourceComponent: LiveRecordingCard {
                    objectName: "liveRecordingCard"
                    height: implicitHeight
                    windowState: list.windowState
                    theme: list.theme
                    recordingID: row.recordingID
                    title: row.model.title
                    source: row.model.source
                    relativeTime: row.model.relativeTime
                    durationLabel: row.model.durationLabel
                    liveRecordingView: list.liveRecordingView
                }
            }
            Loader {
                id: cardRow
                y: row.sectionHeight
                width: row.width
                active: !row.isLive
                sourceComponent: RisoCard {
                    id: card
                    objectName: "recordingCard"
                    readonly property alias cardContent: content
                    height: content.implicitHeight + 40
                    shadowColor: RecordingCardRules.shadowColor(row.model.source)
                    offset: 5
                    cornerRadius: 14
                    borderWidth: 1.5
                    hover: true
                    isDark: list.theme.isDark
                    Accessible.role: Accessible.Button
                    Accessible.name: row.model.title

                    // Under the content, so the title field takes its own clicks.
                    MouseArea {
                        id: pointer
                        objectName: "recordingCardPointer"
                        width: card.width
                        height: card.height
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        cursorShape: Qt.PointingHandCursor
                        onClicked: mouse => {
                            if (mouse.button === Qt.RightButton) {
                                cardMenu.recordingID = row.recordingID
                                cardMenu.popup(pointer, mouse.x, mouse.y)
                            } else if (!content.editing) {
                                list.openRecording(row.recordingID)
                            }
                        }
                    }
                    RecordingCardContent {
                        id: content
                        x: 20
                        y: 20
                        width: card.width - 40
                        windowState: list.windowState
                        theme: list.theme
                        recordingID: row.recordingID
                        title: row.model.title
                        source: row.model.source
                        whenText: row.model.whenText
                        durationLabel: row.model.durationLabel
                        editing: list.editingRecordingID === row.recordingID
                        onEditingFinished: list.editingRecordingID = ""
                    }
                }
            }
        }
    }
    // qmllint enable unqualified

    RecordingContextMenu {
        id: cardMenu
        windowState: list.windowState
        theme: list.theme
        // The field takes the focus once the menu has closed and given its own back.
        property string renameAfterClosing
        onRenameRequested: recordingID => renameAfterClosing = recordingID
        onClosed: {
            if (renameAfterClosing !== "")
                list.editingRecordingID = renameAfterClosing
            renameAfterClosing = ""
        }
    }
}
