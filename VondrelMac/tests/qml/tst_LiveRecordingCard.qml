import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The meeting page's recording card content and its two status lines on the
// program's state, and the look of the window's drop overlay.
TestCase {
    id: testCase
    name: "LiveRecordingCard"
    when: windowShown
    visible: true
    width: 560
    height: 420

    // The card as the page frames it, with the download line under it and the
    // transcription line further down.
    Component {
        id: cardComponent
        Rectangle {
            property alias windowState: shownState
            property alias theme: shownTheme
            property alias content: content
            property alias download: download
            property alias transcription: transcription
            width: 520
            height: 260
            color: shownTheme.background
            MainWindowState { id: shownState }
            VondrelTheme { id: shownTheme }
            Rectangle {
                id: frame
                x: 20
                y: 20
                width: parent.width - 40
                height: content.implicitHeight + 32
                radius: 12
                color: shownTheme.surface
                border.width: 1
                border.color: VondrelColors.withOpacity(shownTheme.accent, 0.15)
                LiveControlsContent {
                    id: content
                    x: 16
                    y: 16
                    width: parent.width - 32
                    windowState: shownState
                    theme: shownTheme
                }
            }
            ModelDownloadStatusRow {
                id: download
                x: 24
                y: frame.y + frame.height + 8
                theme: shownTheme
                text: "Downloading speaker model\u2026 42%"
            }
            TranscriptionStatusRow {
                id: transcription
                x: 24
                y: download.y + download.height + 24
                windowState: shownState
                theme: shownTheme
                text: "Transcribing\u2026"
            }
        }
    }

    // The drop overlay as the window hosts it, over something that takes clicks.
    Component {
        id: dropComponent
        Rectangle {
            property alias windowState: shownState
            property alias theme: shownTheme
            property alias beneath: beneath
            width: testCase.width
            height: testCase.height
            color: shownTheme.background
            MainWindowState { id: shownState }
            VondrelTheme { id: shownTheme }
            VondrelZoom.factor: shownState.zoomLevel
            MouseArea {
                id: beneath
                property int clicks: 0
                anchors.fill: parent
                onClicked: clicks += 1
            }
            Loader {
                anchors.fill: parent
                active: shownState.isDragOver
                sourceComponent: DropOverlay { theme: shownTheme }
            }
        }
    }

    readonly property var someLevels: [0.2, 0.5, 0.9, 0.4, 0.7, 0.3, 0.6, 0.1]

    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
    }

    function cleanup() {
        recorders.showIdle()
        soundServer.releaseSoundServer()
        AppState.sheets.alertMessage = ""
    }

    function makeCard(scheme) {
        const card = createTemporaryObject(cardComponent, testCase)
        verify(card)
        if (scheme !== undefined)
            card.theme.scheme = scheme
        return card
    }

    // The four things pausing changes, in each state of the card.
    function test_pauseChangesIndicatorTimeColourAndButton_data() {
        return [
            { tag: "recording", paused: false, dot: true, mark: false, time: "1:15", accent: false, symbol: "pause.fill", name: "Pause" },
            { tag: "paused", paused: true, dot: false, mark: true, time: "1:15 paused", accent: true, symbol: "play.fill", name: "Resume" },
        ]
    }
    function test_pauseChangesIndicatorTimeColourAndButton(data) {
        const card = makeCard()
        recorders.showRecording(data.paused, 75, someLevels)
        const content = card.content
        compare(findChild(content, "liveCardDot").visible, data.dot)
        compare(findChild(content, "liveCardPauseMark").visible, data.mark)
        const time = findChild(content, "liveCardElapsed")
        compare(time.text, data.time)
        verify(Qt.colorEqual(time.color, data.accent ? VondrelColors.lightAccent2 : card.theme.text))
        const button = findChild(content, "liveCardPauseButton")
        compare(findChild(button, "symbol").name, data.symbol)
        compare(button.Accessible.name, data.name)
        compare(findChild(content, "liveCardWaveform").isPaused, data.paused)
        compare(findChild(content, "liveCardWaveform").height, 48)
    }

    function test_thePauseButtonGoesBackAndForth() {
        const card = makeCard()
        recorders.showRecording(false, 75, someLevels)
        const button = findChild(card.content, "liveCardPauseButton")
        mouseClick(button)
        compare(AppState.recording.isPaused, true)
        compare(findChild(card.content, "liveCardElapsed").text, "1:15 paused")
        compare(findChild(button, "symbol").name, "play.fill")
        mouseClick(button)
        compare(AppState.recording.isPaused, false)
        compare(findChild(card.content, "liveCardElapsed").text, "1:15")
        compare(findChild(button, "symbol").name, "pause.fill")
    }

    function test_elapsedTime_data() {
        return [{ tag: "0", seconds: 0, text: "0:00" }, { tag: "3600", seconds: 3600, text: "60:00" },
                { tag: "3725", seconds: 3725, text: "62:05" }]
    }
    function test_elapsedTime(data) {
        const card = makeCard()
        recorders.showRecording(false, data.seconds, someLevels)
        compare(findChild(card.content, "liveCardElapsed").text, data.text)
    }

    // The download line keeps its size under the zoom; the transcription line and the time grow.
    function test_zoom_data() {
        return [{ tag: "1", zoom: 1 }, { tag: "1.5", zoom: 1.5 }, { tag: "0.7", zoom: 0.7 }]
    }
    function test_zoom(data) {
        const card = makeCard()
        recorders.showRecording(false, 75, someLevels)
        card.windowState.zoomLevel = data.zoom
        compare(VondrelFonts.designSize(findChild(card.download, "downloadStatusText").font), 11)
        const transcribing = findChild(card.transcription, "transcriptionStatusText")
        fuzzyCompare(VondrelFonts.designSize(transcribing.font), 12 * data.zoom, 0.01)
        verify(transcribing.font.italic)
        fuzzyCompare(VondrelFonts.designSize(findChild(card.content, "liveCardElapsed").font), 13 * data.zoom, 0.01)
        compare(findChild(card.download, "downloadStatusText").text, "Downloading speaker model\u2026 42%")
        compare(transcribing.text, "Transcribing\u2026")
    }

    function test_stopEndsTheRecording() {
        if (!soundServer.takeSoundServer())
            skip("no test sound server (tools/test starts one)")
        const card = makeCard()
        AppState.recording.captureMode = "mic"
        AppState.recording.toggleRecording()
        tryCompare(AppState.recording, "isRecording", true, 15000, AppState.sheets.alertMessage)
        const id = AppState.library.activeRecordingID
        mouseClick(findChild(card.content, "liveCardStopButton"))
        tryCompare(AppState.recording, "isRecording", false, 15000)
        verify(AppState.library.hasRecording(id), "stopped, not discarded")
        tryVerify(() => AppState.library.canDeleteRecording(id), 30000, "processed")
        verify(AppState.library.deleteRecording(id))
    }

    function test_dropOverlayShowsWhileDragging_data() {
        return [{ tag: "1", zoom: 1 }, { tag: "1.3", zoom: 1.3 }]
    }
    function test_dropOverlayShowsWhileDragging(data) {
        const window = createTemporaryObject(dropComponent, testCase)
        verify(window)
        window.windowState.zoomLevel = data.zoom
        compare(findChild(window, "dropOverlay"), null)
        window.windowState.isDragOver = true
        const overlay = findChild(window, "dropOverlay")
        verify(overlay)
        tryCompare(overlay, "opacity", 1)
        verify(Qt.colorEqual(findChild(overlay, "dropDimmer").color, VondrelColors.withOpacity(window.theme.text, 0.45)))
        const card = findChild(overlay, "dropCard")
        compare([card.offset, card.cornerRadius, card.borderWidth, card.hover], [8, 14, 1.5, false])
        verify(Qt.colorEqual(card.shadowColor, VondrelColors.tomato))
        const symbol = findChild(overlay, "dropSymbol")
        compare([symbol.width, symbol.name], [48, "square.and.arrow.down"])
        // Padded 40 all round.
        compare(symbol.mapToItem(card, 0, 0).y, 40)
        fuzzyCompare(VondrelFonts.designSize(findChild(overlay, "dropTitle").font), 22 * data.zoom, 0.01)
        fuzzyCompare(VondrelFonts.designSize(findChild(overlay, "dropFormats").font), 13 * data.zoom, 0.01)
        // It takes no input: a click reaches what lies beneath.
        mouseClick(card)
        compare(window.beneath.clicks, 1)
        window.windowState.isDragOver = false
        tryVerify(() => findChild(window, "dropOverlay") === null, 1000, "absent, not hidden")
    }

    function test_gallery_data() {
        return [
            { tag: "recording-light", scheme: VondrelTheme.Light, paused: false },
            { tag: "paused-light", scheme: VondrelTheme.Light, paused: true },
            { tag: "recording-dark", scheme: VondrelTheme.Dark, paused: false },
            { tag: "paused-dark", scheme: VondrelTheme.Dark, paused: true },
        ]
    }
    function test_gallery(data) {
        const card = makeCard(data.scheme)
        recorders.showRecording(data.paused, 1325, someLevels.concat(someLevels).concat(someLevels))
        frames.rendered(card)
        verify(gallery.save(card, "live-recording-card-" + data.tag))
    }
}
