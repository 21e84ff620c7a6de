import QtQuick
import QtTest
import VondrelCore

TestCase {
    id: testCase
    name: "TranscriptPane"
    when: windowShown
    visible: true
    width: 640
    height: 700

    // Any warning (a broken binding, a missing type) fails the test.
    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: paneComponent
        TranscriptPane {
            width: 600
            height: 660
        }
    }

    function turn(speaker, extra) {
        const t = { id: "T" + speaker, speakerLabel: "Speaker " + (speaker + 1), speakerLocalID: speaker,
                    timestamp: "00:0" + speaker, startSec: speaker, text: "Turn of speaker " + speaker, isLive: false }
        return Object.assign(t, extra || {})
    }

    function createPane(properties) {
        const pane = createTemporaryObject(paneComponent, testCase, properties || {})
        verify(pane)
        wait(0)
        return pane
    }

    function row(pane, index) {
        const list = findChild(pane, "turnList")
        list.forceLayout()
        const item = list.itemAtIndex(index)
        verify(item, "row " + index)
        return item
    }

    function test_lowConfidenceBadge_data() {
        return [
            { tag: "0.49 is low", confidence: { "0": 0.49 }, handler: true, shown: true },
            { tag: "0.5 is not low", confidence: { "0": 0.5 }, handler: true, shown: false },
            { tag: "no entry", confidence: { "1": 0.1 }, handler: true, shown: false },
            { tag: "empty map", confidence: {}, handler: true, shown: false },
            { tag: "low without a speaker handler", confidence: { "0": 0.2 }, handler: false, shown: false }
        ]
    }

    function test_lowConfidenceBadge(data) {
        compare(TranscriptPaneRules.lowConfidenceThreshold, 0.5)
        const pane = createPane({ turns: [turn(0)], speakerConfidence: data.confidence,
                                  speakerTapHandler: data.handler ? function (t) {} : null })
        const first = row(pane, 0)
        compare(findChild(first, "lowConfidenceBadge").visible, data.shown)
        compare(findChild(first, "doubtUnderline").visible, data.shown)
    }

    function test_speakerColoursCycleEveryFourSpeakers() {
        const turns = []
        for (let speaker = 0; speaker < 6; ++speaker)
            turns.push(turn(speaker))
        const pane = createPane({ turns: turns })
        const palette = [VondrelColors.tomato, VondrelColors.violet, VondrelColors.mustard, VondrelColors.mint]
        for (let index = 0; index < 6; ++index) {
            const label = findChild(row(pane, index), "speakerLabel")
            verify(Qt.colorEqual(label.color, palette[index % 4]), "speaker " + index + " " + label.color)
        }
        // The same in the dark scheme.
        pane.theme.scheme = VondrelTheme.Dark
        verify(Qt.colorEqual(findChild(row(pane, 5), "speakerLabel").color, VondrelColors.violet))
    }

    function test_clicksReachTheHandlersWithTheirTurn() {
        const tapped = [], reassigned = []
        const pane = createPane({ turns: [turn(0), turn(1)],
                                  turnTapHandler: t => tapped.push(t.id),
                                  speakerTapHandler: t => reassigned.push(t.id) })
        const second = row(pane, 1)
        const text = findChild(second, "turnText")
        // The empty space right of a short line is clickable too (short of
        // the scroll bar's strip at the edge).
        verify(text.contentItem.contentWidth < text.width * 0.5)
        mouseClick(text, text.width * 0.8, text.height / 2)
        mouseClick(findChild(second, "speakerButton"))
        compare(tapped, ["T1"])
        compare(reassigned, ["T1"])
        compare(second.turnHelp, "Click to play from 00:01")
        compare(second.speakerHelp, "Click to reassign this speaker")
    }

    function test_withoutHandlersNothingIsClickable() {
        const pane = createPane({ turns: [turn(0)] })
        const first = row(pane, 0)
        verify(!findChild(first, "turnText").enabled)
        verify(!findChild(first, "speakerButton").enabled)
        compare(first.turnHelp, "")
        compare(first.speakerHelp, "")
        mouseClick(findChild(first, "turnText")) // nothing to call, nothing thrown
    }

    function test_titleAndLiveTurns() {
        const pane = createPane({ turns: [turn(0), turn(1, { isLive: true })] })
        const title = findChild(pane, "transcriptTitle")
        compare(title.text, "TRANSCRIPT")
        pane.isLive = true
        compare(title.text, "LIVE TRANSCRIPT")
        // A live turn is drawn in the secondary text colour whatever the pane's flag.
        pane.isLive = false
        verify(Qt.colorEqual(findChild(row(pane, 1), "turnText").contentItem.color, pane.theme.textSecondary))
        verify(Qt.colorEqual(findChild(row(pane, 0), "turnText").contentItem.color, pane.theme.text))
    }

    function test_audioBar() {
        const calls = []
        const pane = createPane({ turns: [turn(0)] })
        const bar = findChild(pane, "audioBar")
        verify(!bar.visible)
        compare(bar.height, 0)
        compare(findChild(pane, "transcriptTitle").parent.y, 24) // the header comes first

        pane.audioControls = { isPlaying: false, durationLabel: "12:03", audioFileName: "sync.wav",
                               onPlayPause: () => calls.push("play"), onExport: () => calls.push("export") }
        verify(bar.visible)
        const play = findChild(pane, "playPauseButton")
        compare(play.text, "\u25B6")
        mouseClick(play)
        mouseClick(findChild(pane, "exportButton"))
        compare(calls, ["play", "export"])

        pane.audioControls = Object.assign({}, pane.audioControls, { isPlaying: true })
        compare(play.text, "\u275A\u275A")
        verify(findChild(pane, "transcriptTitle").parent.y > bar.height)
    }

    function test_rowsKeepTheirIdentityWhenTurnsArrive() {
        const pane = createPane({ turns: [turn(0), turn(1)] })
        const first = row(pane, 0)
        pane.turns = [turn(0), turn(1), turn(2)]
        compare(row(pane, 0), first)
        compare(findChild(pane, "turnList").count, 3)
    }
}
