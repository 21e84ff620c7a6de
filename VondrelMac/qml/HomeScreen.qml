import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The detail pane when no meeting is open: the greeting, then the set-up
// cards, the upcoming meetings, the pre-meeting brief, the recording line,
// the recordings and, when the filter admits none, the empty library, in one
// scrolling column. Every element is shown by a condition on the state; the
// gaps are the elements' own bottom paddings.
Flickable {
    id: home

    required property MainWindowState windowState
    required property VondrelTheme theme

    // The brief the card shows; kept while the card moves out.
    property var shownBrief: ({})
    readonly property bool showsBrief: AppState.calendar.hasActiveBrief
    readonly property bool showsBriefPlaceholder: AppState.calendar.isGeneratingBrief && !showsBrief
    readonly property bool showsUpcoming: AppState.calendar.upcomingEvents.count > 0 && !AppState.recording.isRecording
    readonly property bool isLoadingLibrary: AppState.library.isLoadingLibrary

    objectName: "homeScreen"
    contentWidth: width
    contentHeight: column.height
    // Room under the end for what an overlay covers.
    bottomMargin: windowState.overlayRoom
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    Binding on shownBrief {
        when: home.showsBrief
        value: AppState.calendar.activeBrief
        restoreMode: Binding.RestoreNone
    }

    // Qt 6.4 cannot bind a Loader's component to this file's ids, so the
    // components reach them unqualified.
    // qmllint disable unqualified
    Column {
        id: column
        objectName: "homeElements"
        x: 56
        width: home.width - 112
        topPadding: 40
        spacing: 0

        HomeGreetingHeader {
            objectName: "homeGreetingHeader"
            width: column.width
            windowState: home.windowState
            theme: home.theme
        }

        HomeSlot {
            objectName: "homeApiKeySlot"
            width: column.width
            shown: AppState.ai.showAPIKeyBanner
            sourceComponent: ApiKeyCard {
                windowState: home.windowState
                theme: home.theme
            }
        }

        HomeSlot {
            objectName: "homeCalendarSlot"
            width: column.width
            shown: AppState.calendar.calendarBannerPhase !== ""
            sourceComponent: CalendarCard {
                windowState: home.windowState
                theme: home.theme
            }
        }

        HomeSlot {
            objectName: "homeUpcomingSlot"
            width: column.width
            shown: home.showsUpcoming
            sourceComponent: Column {
                spacing: 8
                UpcomingMeetingsSection {
                    width: parent.width
                    windowState: home.windowState
                    theme: home.theme
                }
            }
        }

        // qmllint enable unqualified

        // The brief and its placeholder move in from the top as they fade in.
        RevealFromTop {
            objectName: "homeBriefCard"
            width: column.width
            shown: home.showsBrief

            Item {
                width: parent.width
                height: briefCard.height + 20

                MeetingBriefView {
                    id: briefCard
                    objectName: "homeBriefView"
                    width: parent.width
                    brief: home.shownBrief
                    isGenerating: AppState.calendar.isGeneratingBrief
                    theme: home.theme
                    onDismissed: AppState.calendar.dismissBrief()
                }
            }
        }
        RevealFromTop {
            objectName: "homeBriefPlaceholder"
            width: column.width
            shown: home.showsBriefPlaceholder

            Item {
                width: parent.width
                height: placeholder.height + 20

                BriefLoadingPlaceholder {
                    id: placeholder
                    width: parent.width
                    theme: home.theme
                }
            }
        }

        // While recording: a line fading in and out of the accent, 8 points above the list.
        Item {
            objectName: "homeRecordingLine"
            visible: AppState.recording.isRecording
            width: column.width
            height: 2 + 8

            Rectangle {
                width: parent.width
                height: 2
                opacity: 0.7
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: VondrelColors.tomato }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }

        RecordingsList {
            id: list
            width: column.width
            windowState: home.windowState
            theme: home.theme
        }

        // A large library is still being read: its recordings are not
        // listed yet, and the empty library's buttons would add entries the
        // loaded file then replaces.
        Text {
            objectName: "homeLoadingLine"
            visible: list.count === 0 && home.isLoadingLibrary
            width: column.width
            topPadding: 40
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Loading your library\u2026")
            font: VondrelFonts.sans(13, Font.Normal, home.VondrelZoom.factor)
            color: home.theme.textSecondary
        }

        HomeSlot {
            objectName: "emptyLibrarySlot"
            width: column.width
            shown: list.count === 0 && !home.isLoadingLibrary
            bottomPadding: 0
            // qmllint disable unqualified
            sourceComponent: EmptyLibraryView {
                objectName: "emptyLibrary"
                windowState: home.windowState
                theme: home.theme
            }
            // qmllint enable unqualified
        }

        // Room below the last element.
        Item {
            width: column.width
            height: 100
        }
    }
}
