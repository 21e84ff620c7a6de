import QtQuick
import VondrelMac

// The main window's view state: what its views show and how they are laid
// out, never stored. ContentView makes one and hands it to every view; the
// rules for changing it are MainWindowRules'. Ids are UUID text, empty for
// none; speaker ids are -1 for none.
QtObject {
    id: windowState

    // Overlays.
    property bool showSearch: false
    property string searchText: ""
    property bool showCommandPalette: false
    property string commandPaletteQuery: ""
    property bool commandPaletteFocused: false
    property bool showShortcutsOverlay: false
    // A file drag is over the window.
    property bool isDragOver: false

    // The detail pane: the meeting page shown (none: the home page) and what
    // stands beside it.
    property string detailRecordingID: ""
    property bool detailTitleHidden: false
    property bool showTranscriptPanel: false
    property bool inlineChatExpanded: false
    // One of MainWindowRules.chatModes.
    property string chatMode: "bottom"
    // The recording whose share menu is open.
    property string showShareMenu: ""

    // The transcript panel's edits.
    property bool showMergePicker: false
    property int mergeFromSpeakerID: -1
    property int mergeIntoSpeakerID: -1
    property string editingTurnID: ""
    property string editingTurnText: ""
    // The fraction of the notes split view given to its first pane.
    property real notesDividerPosition: 0.5

    // The recording awaiting the delete confirmation.
    property string deleteTargetID: ""
    // The recording in progress awaiting the discard confirmation (the live
    // card's Cancel).
    property string discardTargetID: ""

    // How much of the window's bottom an overlay covers now (the batch
    // panel): the scrolling pages leave that much room below their end, so
    // nothing of them stays under it.
    property real overlayRoom: 0

    // One of MainWindowRules.sidebarFilters; a folder's id or a person's
    // name goes with the folder and person filters.
    property string sidebarFilter: "all"
    property string sidebarFilterValue: ""

    property real zoomLevel: 1.0
    readonly property real zoomStep: MainWindowRules.zoomStep
    readonly property real zoomMin: MainWindowRules.zoomMin
    readonly property real zoomMax: MainWindowRules.zoomMax
    readonly property real compactThreshold: MainWindowRules.compactThreshold

    // The merge picks name speakers of the page's meeting: another meeting's
    // page starts from its first and second speaker.
    onDetailRecordingIDChanged: {
        mergeFromSpeakerID = -1
        mergeIntoSpeakerID = -1
    }

    function zoomIn() {
        zoomLevel = MainWindowRules.zoomedIn(zoomLevel)
    }

    function zoomOut() {
        zoomLevel = MainWindowRules.zoomedOut(zoomLevel)
    }

    function resetZoom() {
        zoomLevel = MainWindowRules.resetZoom()
    }

    // Text that names no mode changes nothing.
    function setChatMode(mode: string) {
        if (!MainWindowRules.isChatMode(mode))
            return
        chatMode = mode
        inlineChatExpanded = MainWindowRules.chatExpandedAfterChoosing(mode, inlineChatExpanded)
    }

    function moveNotesDivider(x: real, width: real) {
        notesDividerPosition = MainWindowRules.notesDividerPosition(x, width, notesDividerPosition)
    }

    // Written only on a change, so that its animation runs only then.
    function updateDetailTitleHidden(minY: real) {
        if (MainWindowRules.titleHiddenChanges(minY, detailTitleHidden))
            detailTitleHidden = !detailTitleHidden
    }

    // Back to the home page: the meeting page and what stood beside it close;
    // the chat layout, filter, zoom and overlays stay.
    function returnHome() {
        detailRecordingID = ""
        showTranscriptPanel = false
        inlineChatExpanded = false
        showMergePicker = false
        mergeFromSpeakerID = -1
        mergeIntoSpeakerID = -1
        detailTitleHidden = false
        editingTurnID = ""
    }

    function dismissBrief() {
        AppState.calendar.dismissBrief()
    }
}
