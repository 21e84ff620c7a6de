import QtQuick
import VondrelCore
import VondrelMac

// The progress overlays over the main window, laid over all of it, and the
// notice of notes that were not written: a
// folder import's panel in the bottom-trailing corner, 20 points in, sliding
// in from the trailing edge; the local model's status pill centred 20 points
// above the bottom edge, rising from it. Both fade as they move (0.3 s
// ease-in-out) and may show together.
Item {
    id: overlays

    // The window's state, as every view of the window is given it; the
    // overlays follow the program's state alone.
    property MainWindowState windowState: null
    required property VondrelTheme theme

    readonly property bool showsBatchProgress: AppState.processing.showBatchProgress
    readonly property bool showsModelStatus: AppState.ai.hasLocalModelStatus
    readonly property real margin: 20

    // The pages make room under their end for the panel while it shows.
    Binding {
        when: overlays.windowState !== null
        target: overlays.windowState
        property: "overlayRoom"
        value: overlays.showsBatchProgress ? batchProgress.height + 2 * overlays.margin : 0
    }

    // 0 in place, 1 out beyond its edge.
    property real batchOut: showsBatchProgress ? 0 : 1
    property real pillOut: showsModelStatus ? 0 : 1
    Behavior on batchOut { EaseInOut { } }
    Behavior on pillOut { EaseInOut { } }

    component EaseInOut: NumberAnimation {
        duration: 300
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    BatchProgressView {
        id: batchProgress
        objectName: "batchProgress"
        isDark: overlays.theme.isDark
        x: overlays.width - width - overlays.margin + overlays.batchOut * (width + overlays.margin)
        y: overlays.height - height - overlays.margin
        opacity: 1 - overlays.batchOut
        visible: overlays.batchOut < 1
    }

    LocalModelStatusPill {
        id: pill
        theme: overlays.theme
        x: (overlays.width - width) / 2
        y: overlays.height - height - overlays.margin + overlays.pillOut * (height + overlays.margin)
        opacity: 1 - overlays.pillOut
        visible: overlays.pillOut < 1
    }

    // What went wrong with nobody waiting on it, said once for each cause
    // at the top of the window, where nothing of the overlays is.
    NotesNotice {
        id: notesNotice
        objectName: "notesNotice"
        theme: overlays.theme
        lines: AppState.sheets.noticeLines
        visible: lines.length > 0
        x: (overlays.width - width) / 2
        y: 56
        onDismissed: AppState.sheets.dismissNotice()
    }

    // The text changes in place; leaving, the pill keeps its last one.
    Binding {
        when: overlays.showsModelStatus
        target: pill
        property: "status"
        value: AppState.ai.localModelStatus
        restoreMode: Binding.RestoreNone
    }
}
