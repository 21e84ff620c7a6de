import QtQuick
import QtTest
import VondrelMac

// The window's view state on the program's state: its start values, the
// rules it changes by, and what going home clears.
TestCase {
    name: "MainWindowState"

    Component {
        id: stateComponent
        MainWindowState {}
    }

    SignalSpy { id: spy }

    function init() {
        failOnWarning(/.*/)
    }

    function makeState() {
        const made = createTemporaryObject(stateComponent, null)
        verify(made !== null)
        return made
    }

    function test_startValues() {
        const s = makeState()
        compare(s.zoomLevel, 1.0)
        compare([s.zoomStep, s.zoomMin, s.zoomMax, s.compactThreshold], [0.1, 0.7, 1.5, 500])
        compare(s.chatMode, "bottom")
        compare(s.sidebarFilter, "all")
        compare(s.notesDividerPosition, 0.5)
        compare(s.detailRecordingID, "")
        compare([s.mergeFromSpeakerID, s.mergeIntoSpeakerID], [-1, -1])
        verify(!s.showSearch && !s.showCommandPalette && !s.showShortcutsOverlay && !s.isDragOver)
        verify(!s.showTranscriptPanel && !s.inlineChatExpanded && !s.detailTitleHidden && !s.showMergePicker)
    }

    function test_zoomStopsAtItsLimits() {
        const s = makeState()
        for (let i = 0; i < 5; ++i)
            s.zoomIn()
        // Exactly the limits: compare() would let a near value pass.
        verify(s.zoomLevel === 1.5, String(s.zoomLevel))
        s.zoomIn()
        verify(s.zoomLevel === 1.5, String(s.zoomLevel))
        s.resetZoom()
        verify(s.zoomLevel === 1.0)
        for (let i = 0; i < 4; ++i)
            s.zoomOut()
        verify(s.zoomLevel === 0.7, String(s.zoomLevel))
        s.resetZoom()
        compare(s.zoomLevel, 1.0)
    }

    function test_chatMode_data() {
        return [
            { tag: "bottom keeps a collapsed chat", expanded: false, mode: "bottom", chatMode: "bottom", after: false },
            { tag: "bottom keeps an expanded chat", expanded: true, mode: "bottom", chatMode: "bottom", after: true },
            { tag: "sidebar expands", expanded: false, mode: "sidebar", chatMode: "sidebar", after: true },
            { tag: "full expands", expanded: false, mode: "full", chatMode: "full", after: true },
            { tag: "no mode changes nothing", expanded: false, mode: "floating", chatMode: "sidebar", after: false },
        ]
    }

    function test_chatMode(data) {
        const s = makeState()
        s.chatMode = "sidebar"
        s.inlineChatExpanded = data.expanded
        s.setChatMode(data.mode)
        compare(s.chatMode, data.chatMode)
        compare(s.inlineChatExpanded, data.after)
    }

    function test_notesDivider() {
        const s = makeState()
        s.moveNotesDivider(150, 300)
        fuzzyCompare(s.notesDividerPosition, 200 / 300, 1e-12)
        s.moveNotesDivider(150, 0)
        fuzzyCompare(s.notesDividerPosition, 200 / 300, 1e-12)
        s.moveNotesDivider(150, NaN)
        fuzzyCompare(s.notesDividerPosition, 200 / 300, 1e-12)
        s.moveNotesDivider(300, 1000)
        verify(s.notesDividerPosition === 0.3)
    }

    function test_titleHiddenFollowsTheScroll() {
        const s = makeState()
        spy.target = s
        spy.signalName = "detailTitleHiddenChanged"
        spy.clear()
        for (const minY of [0, -10, -10.5, -40, -9, 20]) {
            s.updateDetailTitleHidden(minY)
            compare(s.detailTitleHidden, minY < -10, "at " + minY)
        }
        compare(spy.count, 2)
    }

    function test_returnHomeClearsTheDetailAndNothingElse() {
        const s = makeState()
        const detail = {
            detailRecordingID: "0F8FAD5B-D9CB-469F-A165-70867728950E", showTranscriptPanel: true,
            inlineChatExpanded: true, showMergePicker: true, mergeFromSpeakerID: 0, mergeIntoSpeakerID: 2,
            detailTitleHidden: true, editingTurnID: "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
        }
        const cleared = {
            detailRecordingID: "", showTranscriptPanel: false, inlineChatExpanded: false, showMergePicker: false,
            mergeFromSpeakerID: -1, mergeIntoSpeakerID: -1, detailTitleHidden: false, editingTurnID: "",
        }
        const others = {
            showSearch: true, searchText: "budget", showShareMenu: "0F8FAD5B-D9CB-469F-A165-70867728950E",
            isDragOver: true, deleteTargetID: "0F8FAD5B-D9CB-469F-A165-70867728950E", editingTurnText: "Hello",
            chatMode: "full", zoomLevel: 1.3, notesDividerPosition: 0.25, showCommandPalette: true,
            commandPaletteQuery: "rec", commandPaletteFocused: true, showShortcutsOverlay: true,
            sidebarFilter: "person", sidebarFilterValue: "Ana",
        }
        for (const values of [detail, others])
            for (const name in values)
                s[name] = values[name]
        s.returnHome()
        for (const name in cleared)
            compare(s[name], cleared[name], name)
        for (const name in others)
            compare(s[name], others[name], name + " stays")
    }

    function test_anotherMeetingsPageStartsTheMergeFromTheDefaults() {
        const s = makeState()
        s.detailRecordingID = "0F8FAD5B-D9CB-469F-A165-70867728950E"
        s.showMergePicker = true
        s.mergeFromSpeakerID = 4
        s.mergeIntoSpeakerID = 2
        s.detailRecordingID = "7C9E6679-7425-40DE-944B-E07FC1F90AE7"
        compare([s.mergeFromSpeakerID, s.mergeIntoSpeakerID], [-1, -1])
        verify(s.showMergePicker, "the open panel shows the defaults")
        s.mergeFromSpeakerID = 1
        s.detailRecordingID = ""
        compare(s.mergeFromSpeakerID, -1, "home too")
    }

    function test_dismissBriefEmptiesTheCalendarsBrief() {
        const s = makeState()
        windowStates.showBrief("Weekly sync")
        verify(AppState.calendar.hasActiveBrief)
        compare(AppState.calendar.activeBrief.meetingTitle, "Weekly sync")
        s.dismissBrief()
        verify(!AppState.calendar.hasActiveBrief)
        compare(Object.keys(AppState.calendar.activeBrief).length, 0)
    }
}
