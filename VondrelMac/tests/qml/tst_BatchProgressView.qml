import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

TestCase {
    id: testCase
    name: "BatchProgressView"
    when: windowShown
    visible: true
    width: 460
    height: 560

    Component {
        id: panelComponent
        BatchProgressView {}
    }

    Component {
        id: backdropComponent
        Rectangle {
            property alias panel: framed
            property VondrelTheme theme: VondrelTheme {}
            width: framed.width + 48
            height: framed.height + 48
            color: theme.background
            BatchProgressView { id: framed; x: 24; y: 24; isDark: parent.theme.isDark }
        }
    }

    Component {
        id: contentViewComponent
        ContentView { width: 900; height: 700; theme: VondrelTheme {} }
    }

    function entry(index, fileName, status, errorMessage) {
        return { id: "00000000-0000-4000-8000-" + String(index).padStart(12, "0"), fileName: fileName, status: status,
            errorMessage: errorMessage || "" }
    }

    // The program's processing area with `queue` as a run left it.
    function makeBatch(queue) {
        batches.setQueue(queue)
        return AppState.processing
    }

    function makePanel(queue, isDark) {
        // A binding that breaks or a missing name shows as a warning.
        failOnWarning(/.*/)
        const batch = makeBatch(queue)
        const panel = createTemporaryObject(panelComponent, testCase, { batch: batch, isDark: isDark || false })
        verify(panel)
        return panel
    }

    function lines(panel) {
        const repeater = findChild(panel, "batchLines")
        return Array.from({ length: repeater.count }, (_, index) => repeater.itemAt(index))
    }

    function buttonText(panel) {
        return findChild(panel, "batchButton").contentItem.text
    }

    function near(actual, expected) {
        const close = (a, b) => Math.abs(a - b) <= 2 / 255
        return close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b)
    }

    function test_countBarAndRunningLine() {
        const panel = makePanel([entry(1, "a.wav", "done"), entry(2, "b.mp3", "error", "Copy failed"),
            entry(3, "c.m4a", "transcribing")])
        compare(findChild(panel, "batchCount").text, "2/3")
        const fill = findChild(panel, "batchProgressFill")
        tryVerify(() => Math.abs(fill.width - fill.parent.width * 2 / 3) < 0.01, 2000, "a two-thirds bar: " + fill.width)
        verify(fill.parent.width > 300)

        const shown = lines(panel)
        compare(shown.map(line => findChild(line, "fileName").text), ["a.wav", "b.mp3", "c.m4a"])
        const highlighted = shown.map(line => line.color.a > 0)
        compare(highlighted, [false, false, true])
        compare(shown.map(line => findChild(line, "lineSpinner").visible), [false, false, true])
        verify(Qt.colorEqual(shown[2].color, VondrelColors.paperDeep))
    }

    function test_linePerStatus_data() {
        const mustard = VondrelColors.mustard
        return [
            { tag: "pending", status: "pending", text: "Queued", symbol: "clock", color: VondrelColors.inkMuted, running: false },
            { tag: "pending, dark", status: "pending", dark: true, text: "Queued", symbol: "clock",
                color: VondrelColors.nightInkMuted, running: false },
            { tag: "copying", status: "copying", text: "Copying\u2026", symbol: "doc.on.doc", color: mustard, running: true },
            { tag: "transcribing", status: "transcribing", text: "Transcribing\u2026", symbol: "waveform", color: mustard,
                running: true },
            { tag: "summarizing", status: "summarizing", text: "Summarizing\u2026", symbol: "sparkles", color: mustard,
                running: true },
            { tag: "summarizing, dark", status: "summarizing", dark: true, text: "Summarizing\u2026", symbol: "sparkles",
                color: mustard, running: true },
            { tag: "done", status: "done", text: "Done", symbol: "checkmark.circle.fill", color: VondrelColors.mint, running: false },
            { tag: "error with a message", status: "error", message: "Transcription failed: no speech", text: "Transcription failed: no speech",
                symbol: "exclamationmark.triangle.fill", color: VondrelColors.tomato, running: false },
            { tag: "error without one", status: "error", message: "", text: "Error",
                symbol: "exclamationmark.triangle.fill", color: VondrelColors.tomato, running: false },
        ]
    }
    function test_linePerStatus(data) {
        const panel = makePanel([entry(1, "take.flac", data.status, data.message)], data.dark)
        const line = lines(panel)[0]
        const status = findChild(line, "statusText")
        compare(status.text, data.text)
        verify(Qt.colorEqual(status.color, data.color), status.color + " for " + data.color)
        const icon = findChild(line, "statusIcon")
        compare(icon.name, data.symbol)
        verify(Qt.colorEqual(icon.color, data.color))
        compare(findChild(line, "lineSpinner").visible, data.running)
        const highlight = data.dark ? VondrelColors.nightCard : VondrelColors.paperDeep
        verify(data.running ? Qt.colorEqual(line.color, highlight) : line.color.a === 0, "background " + line.color)
        verify(Qt.colorEqual(findChild(line, "fileName").color, data.dark ? VondrelColors.nightInk : VondrelColors.ink))
    }

    function test_cancelTurnsIntoDoneByItself() {
        const panel = makePanel([entry(1, "a.wav", "done"), entry(2, "b.wav", "transcribing"), entry(3, "c.wav", "pending")])
        compare(buttonText(panel), "Cancel")
        mouseClick(findChild(panel, "batchButton"))

        // The cancelled batch fails what was queued at once; the running item ends later.
        compare(batches.reports(), ["queue 3"])
        compare(lines(panel).map(line => findChild(line, "statusText").text), ["Done", "Transcribing\u2026", "Cancelled"])
        compare(buttonText(panel), "Cancel")
        compare(findChild(panel, "batchCount").text, "2/3")
        batches.setQueue([entry(1, "a.wav", "done"), entry(2, "b.wav", "error", "Cancelled"), entry(3, "c.wav", "error", "Cancelled")])
        compare(buttonText(panel), "Done")
        compare(findChild(panel, "batchCount").text, "3/3")
        compare(batches.reports(), [])
        compare(lines(panel).map(line => findChild(line, "statusText").text), ["Done", "Cancelled", "Cancelled"])
    }

    function test_doneHidesThePanelThenEmptiesTheQueue() {
        AppState.processing.showBatchProgress = true
        const panel = makePanel([entry(1, "a.wav", "done"), entry(2, "b.wav", "error")])
        const batch = panel.batch
        compare(buttonText(panel), "Done")
        mouseClick(findChild(panel, "batchButton"))
        compare(batch.showBatchProgress, false)
        compare(batch.batchQueue.count, 0)
        compare(batches.reports(), ["hidden", "queue 0"])
        // An empty queue is no finished batch.
        compare(findChild(panel, "batchCount").text, "0/0")
        compare(buttonText(panel), "Cancel")
        tryCompare(findChild(panel, "batchProgressFill"), "width", 0)
        compare(lines(panel).length, 0)
    }

    function test_longNameElidedInTheMiddle() {
        const longName = "quarterly-planning-session-with-the-whole-product-team-and-invited-guests-2024-final.m4a"
        const panel = makePanel([entry(1, longName, "transcribing")])
        const line = lines(panel)[0]
        const name = findChild(line, "fileName")
        compare(name.text, longName)
        verify(name.truncated)
        const status = findChild(line, "statusText")
        const statusLeft = status.mapToItem(line, 0, 0).x
        verify(name.mapToItem(line, name.width, 0).x <= statusLeft, "the name leaves room for the status")
        compare(statusLeft + status.width, line.width - 8)
        const metrics = createTemporaryQmlObject("import QtQuick; TextMetrics {}", testCase)
        metrics.font = name.font
        metrics.text = longName
        metrics.elide = name.elide
        metrics.elideWidth = name.width
        const shown = metrics.elidedText
        verify(shown.startsWith("quarterly") && shown.endsWith("final.m4a") && shown.indexOf("\u2026") > 0, shown)
    }

    // A reason longer than the line leaves the file name whole and shows
    // whole itself, under the name.
    function test_aLongReasonLeavesTheFileNameWhole_data() {
        return [
            { tag: "already in the library", name: "planning.wav",
              message: "Already in your library as \u201CWeekly planning with the whole product team\u201D" },
            { tag: "a failed transcription", name: "interview.m4a",
              message: "Transcription failed: the transcription model could not be loaded from its folder" },
        ]
    }
    function test_aLongReasonLeavesTheFileNameWhole(data) {
        const panel = makePanel([entry(1, data.name, "error", data.message), entry(2, "b.wav", "done")])
        const line = lines(panel)[0]
        const name = findChild(line, "fileName")
        compare(name.text, data.name)
        verify(!name.truncated, "the name is cut to " + name.width)
        const status = findChild(line, "statusText")
        compare(status.text, data.message)
        verify(!status.truncated)
        verify(status.contentWidth <= status.width + 0.5, status.contentWidth + " in " + status.width)
        const left = status.mapToItem(line, 0, 0)
        verify(left.x >= name.mapToItem(line, 0, 0).x - 0.5, "under the name")
        verify(left.x + status.width <= line.width - 8 + 0.5, "within the line")
        verify(left.y + status.height <= line.height + 0.5, "the line holds it: " + line.height)
        verify(lines(panel)[1].mapToItem(line, 0, 0).y >= line.height, "the next line follows below")
    }

    function test_listScrollsBeyond240() {
        const few = makePanel([entry(1, "a.wav", "pending"), entry(2, "b.wav", "pending")])
        const shortList = findChild(few, "batchList")
        verify(shortList.height < 240)
        compare(shortList.height, shortList.contentHeight)
        compare(findChild(few, "batchScrollBar").policy, ScrollBar.AsNeeded)

        const queue = []
        for (let index = 0; index < 14; ++index)
            queue.push(entry(index, "track" + index + ".wav", index < 3 ? "done" : "pending"))
        const panel = makePanel(queue)
        const list = findChild(panel, "batchList")
        compare(list.height, 240)
        verify(list.contentHeight > 240)
        verify(panel.height < 240 + 200, "the panel stays short: " + panel.height)
        // The scroll bar shows that more lines follow, beside the lines.
        const bar = findChild(panel, "batchScrollBar")
        compare(bar.policy, ScrollBar.AlwaysOn)
        verify(bar.visible && bar.width > 0)
        const firstLine = lines(panel)[0]
        verify(firstLine.mapToItem(list, firstLine.width, 0).x <= bar.mapToItem(list, 0, 0).x + 0.5, "no line under the bar")
        const last = lines(panel)[13]
        verify(last.mapToItem(list, 0, 0).y > list.height, "the last line starts out of view")
        for (let turn = 0; turn < 20 && !list.atYEnd; ++turn)
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
        tryVerify(() => list.atYEnd, 2000)
        verify(last.mapToItem(list, 0, last.height).y <= list.height + 0.5, "the last line scrolled into view")
    }

    function test_galleryInBothSchemes_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }
    function test_galleryInBothSchemes(data) {
        failOnWarning(/.*/)
        const backdrop = createTemporaryObject(backdropComponent, testCase)
        backdrop.theme.scheme = data.scheme
        const dark = data.scheme === VondrelTheme.Dark
        backdrop.panel.batch = makeBatch([entry(1, "team_sync-2024.m4a", "done"),
            entry(2, "q3 review_FINAL.wav", "summarizing"), entry(3, "standup.mp3", "transcribing"),
            entry(4, "interview-with-a-rather-long-name-recorded-on-the-road.ogg", "copying"),
            entry(5, "broken.flac", "error", "Copy failed"), entry(6, "notes.wav", "error"), entry(7, "retro.wav", "pending")])
        const panel = backdrop.panel
        // The bar at the end of its move, then drawn there.
        const fill = findChild(panel, "batchProgressFill")
        tryVerify(() => Math.abs(fill.width - fill.parent.width * panel.progress) < 0.5, 3000, "the bar's move ends")
        verify(frames.rendered(backdrop))
        const image = grabImage(backdrop)
        // Throws when the picture cannot be written.
        image.save(galleryFolder + "/batch-progress-" + data.tag + ".png")

        const at = (x, y) => image.pixel(panel.x + x, panel.y + y)
        const paper = dark ? VondrelColors.nightSurface : VondrelColors.paper
        verify(near(at(40, 8), paper), "panel " + at(40, 8))
        // The ink outline on the panel's edge, the shadow beyond it.
        if (!dark)
            verify(near(at(0, panel.height / 2), VondrelColors.ink), "border " + at(0, panel.height / 2))
        verify(!near(at(0, panel.height / 2), paper), "border " + at(0, panel.height / 2))
        verify(near(at(panel.width + 3, panel.height / 2), VondrelColors.mustard), "shadow " + at(panel.width + 3, panel.height / 2))
        verify(near(at(panel.width / 2, panel.height + 3), VondrelColors.mustard), "shadow below")
        verify(!near(at(3, panel.height + 3), VondrelColors.mustard), "the shadow starts 5 points in")
        // A running line's background.
        const running = lines(panel)[1]
        const origin = running.mapToItem(panel, 0, 0)
        verify(near(at(origin.x + 4, origin.y + running.height / 2), dark ? VondrelColors.nightCard : VondrelColors.paperDeep))
    }

    // The window shows the panel while the program asks for it.
    function test_contentViewShowsThePanelWhileAskedTo() {
        AppState.processing.showBatchProgress = false
        AppState.onboarding.finishOnboarding()
        const view = createTemporaryObject(contentViewComponent, testCase)
        const panel = findChild(view, "batchProgress")
        verify(panel.batch === AppState.processing)
        verify(!panel.visible)
        AppState.processing.showBatchProgress = true
        tryCompare(panel, "opacity", 1)
        verify(panel.visible)
        tryCompare(panel, "x", view.width - panel.width - 20)
        compare(panel.y + panel.height, view.height - 20)
        // The home page makes room under its end for the panel, so that
        // nothing of it stays under the panel.
        const home = findChild(view, "homeScreen")
        verify(home)
        compare(home.bottomMargin, panel.height + 40)
        AppState.processing.showBatchProgress = false
        tryCompare(panel, "visible", false)
        compare(home.bottomMargin, 0)
        AppState.onboarding.resetOnboarding()
    }
}
