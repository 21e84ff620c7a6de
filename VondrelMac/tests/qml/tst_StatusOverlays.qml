import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The overlays over the main window: the batch import's panel and the local
// model's status pill on the program's state, and the drop overlay.
TestCase {
    id: testCase
    name: "StatusOverlays"
    when: windowShown
    visible: true
    // Wide enough that the centred pill clears the corner panel.
    width: 1100
    height: 640

    Component {
        id: windowComponent
        Rectangle {
            property alias overlays: overlays
            property alias windowState: shownState
            property alias theme: shownTheme
            width: testCase.width
            height: testCase.height
            color: shownTheme.background
            MainWindowState { id: shownState }
            VondrelTheme { id: shownTheme }
            // The main layout and what is on it follow the zoom.
            Item {
                anchors.fill: parent
                VondrelZoom.factor: shownState.zoomLevel
                Text {
                    x: 40
                    y: 40
                    text: "Weekly sync"
                    font: VondrelFonts.serifItalic(28, VondrelZoom.factor)
                    color: shownTheme.text
                }
                StatusOverlays {
                    id: overlays
                    anchors.fill: parent
                    windowState: shownState
                    theme: shownTheme
                }
                Loader {
                    anchors.fill: parent
                    active: shownState.isDragOver
                    sourceComponent: DropOverlay { theme: shownTheme }
                }
            }
        }
    }

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        AppState.processing.showBatchProgress = false
        windowStates.setLocalModelStatus(null)
    }

    function makeWindow(scheme) {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        if (scheme !== undefined)
            window.theme.scheme = scheme
        return window
    }

    function entry(index, fileName, status) {
        return { id: "00000000-0000-4000-8000-" + String(index).padStart(12, "0"), fileName: fileName, status: status,
            errorMessage: "" }
    }

    function pill(window) {
        return findChild(window, "localModelStatusPill")
    }

    function batchPanel(window) {
        return findChild(window, "batchProgress")
    }

    function settledPill(window) {
        const shown = pill(window)
        tryCompare(shown, "opacity", 1)
        tryCompare(shown, "y", window.height - shown.height - 20)
        return shown
    }

    function test_batchPanelAndPillTogether() {
        batches.setQueue([entry(1, "standup.m4a", "done"), entry(2, "retro.wav", "transcribing")])
        const window = makeWindow()
        const panel = batchPanel(window)
        verify(!panel.visible && !pill(window).visible)

        AppState.processing.showBatchProgress = true
        // It comes in from beyond the trailing edge.
        compare(panel.x, window.width)
        windowStates.setLocalModelStatus("Loading model\u2026")
        const shown = settledPill(window)
        tryCompare(panel, "opacity", 1)
        tryCompare(panel, "x", window.width - panel.width - 20)
        compare(panel.y + panel.height, window.height - 20)
        compare(shown.x + shown.width / 2, window.width / 2)
        verify(panel.visible && shown.visible)
        compare(findChild(shown, "statusText").text, "Loading model\u2026")

        AppState.processing.showBatchProgress = false
        tryCompare(panel, "visible", false)
        verify(shown.visible, "the pill stays")
        compare(panel.x, window.width, "gone out beyond the trailing edge")
    }

    function test_pillTextChangesInPlace() {
        const window = makeWindow()
        windowStates.setLocalModelStatus("Downloading engine\u2026")
        const shown = settledPill(window)
        const y = shown.y
        windowStates.setLocalModelStatus("Loading model into memory\u2026")
        compare(findChild(shown, "statusText").text, "Loading model into memory\u2026")
        compare(shown.y, y)
        compare(shown.opacity, 1)
        // Leaving, it keeps its text and sinks below the bottom edge.
        windowStates.setLocalModelStatus(null)
        compare(findChild(shown, "statusText").text, "Loading model into memory\u2026")
        tryCompare(shown, "visible", false)
        compare(shown.y, window.height)
    }

    function test_emptyStatusShowsTheSpinnerAlone() {
        const window = makeWindow()
        windowStates.setLocalModelStatus("")
        const shown = settledPill(window)
        verify(findChild(shown, "statusSpinner").visible)
        verify(!findChild(shown, "statusText").visible)
        compare(shown.width, findChild(shown, "statusSpinner").width + 32)
        windowStates.setLocalModelStatus("Ready")
        verify(findChild(shown, "statusText").visible)
        tryVerify(() => shown.width > findChild(shown, "statusSpinner").width + 32 + 10, 1000, "the text takes its place")
    }

    function test_pillTextKeepsTwelvePointsAtAnyZoom() {
        const window = makeWindow()
        window.windowState.zoomLevel = 1.5
        windowStates.setLocalModelStatus("Loading model\u2026")
        const text = findChild(settledPill(window), "statusText")
        compare(VondrelFonts.designSize(text.font), 12)
        verify(Qt.colorEqual(text.color, window.theme.textTertiary))
    }

    function test_dropOverlayWhileDragging() {
        const window = makeWindow()
        compare(findChild(window, "dropOverlay"), null)
        window.windowState.isDragOver = true
        const overlay = findChild(window, "dropOverlay")
        verify(overlay)
        tryCompare(overlay, "opacity", 1)
        compare([overlay.width, overlay.height], [window.width, window.height])
        const card = findChild(overlay, "dropCard")
        compare(card.x + card.width / 2, overlay.width / 2)
        compare(card.y + card.height / 2, overlay.height / 2)
        compare(findChild(overlay, "dropTitle").text, "Drop audio files to import")
        compare(findChild(overlay, "dropFormats").text, "WAV, MP3, M4A, FLAC, and more")
        window.windowState.isDragOver = false
        tryVerify(() => findChild(window, "dropOverlay") === null, 1000, "absent, not hidden")
    }

    function test_gallery_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }

    function test_gallery(data) {
        batches.setQueue([entry(1, "standup.m4a", "done"), entry(2, "retro.wav", "transcribing"),
            entry(3, "interview.mp3", "pending")])
        const window = makeWindow(data.scheme)
        AppState.processing.showBatchProgress = true
        windowStates.setLocalModelStatus("Loading Phi-4 mini into memory\u2026")
        settledPill(window)
        tryCompare(batchPanel(window), "x", window.width - batchPanel(window).width - 20)
        frames.rendered(window)
        verify(gallery.save(window, "status-pill-with-batch-panel-" + data.tag))
        AppState.processing.showBatchProgress = false
        windowStates.setLocalModelStatus(null)
        tryCompare(batchPanel(window), "visible", false)
        tryCompare(pill(window), "visible", false)

        window.windowState.isDragOver = true
        tryCompare(findChild(window, "dropOverlay"), "opacity", 1)
        frames.rendered(window)
        verify(gallery.save(window, "drop-overlay-" + data.tag))
    }

    // Notes that were not written are told in a quiet notice that blocks
    // nothing: its line, the control that mends the cause, and × that puts
    // it away for good until notes are written again.
    function test_notesNoticeTellsItsCauseAndGoesOnDismissal_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light },
            { tag: "dark", scheme: VondrelTheme.Dark },
        ]
    }

    function test_notesNoticeTellsItsCauseAndGoesOnDismissal(data) {
        const window = makeWindow(data.scheme)
        const notice = findChild(window, "notesNotice")
        verify(notice)
        compare(notice.visible, false)
        const first = recordings.addRecording("Standup", false)
        const second = recordings.addRecording("Retro", false)
        pages.failNotes(first, "apiKey", "Add your OpenAI API key in Settings to use ChatGPT for summaries.")
        tryCompare(notice, "visible", true)
        compare(findChild(notice, "notesNoticeText").text, "Notes weren't written: the chosen cloud model has no API key.")
        pages.failNotes(second, "apiKey", "Add your OpenAI API key in Settings to use ChatGPT for summaries.")
        pages.failNotes(second, "apiKey", "Add your OpenAI API key in Settings to use ChatGPT for summaries.")
        tryCompare(findChild(notice, "notesNoticeText"), "text",
                   "Notes weren't written: the chosen cloud model has no API key. (2 meetings)")
        const fix = findChild(notice, "notesNoticeFix")
        verify(fix.visible)
        compare(fix.text, "Open Settings")
        compare(AppState.sheets.alertMessage, "", "no alert")
        // The symbol paints on a frame of its own once shown.
        frames.rendered(window)
        frames.rendered(notice)
        verify(gallery.save(notice, "notes-notice-" + data.tag))

        mouseClick(findChild(notice, "notesNoticeDismiss"))
        tryCompare(notice, "visible", false)
        pages.failNotes(first, "apiKey", "Add your OpenAI API key in Settings to use ChatGPT for summaries.")
        compare(notice.visible, false, "a cause told once stays quiet")
        pages.failNotes(first, "request", "The model failed: overloaded")
        tryCompare(notice, "visible", true)
        // The rows are made anew with the lines.
        tryVerify(() => !findChild(notice, "notesNoticeFix").visible, 5000, "trying again is all there is")
        pages.reset()
        recordings.reset()
    }
}
