import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The transcript panel over the program's state: its turn rows (seek, edit,
// rename), closing, merging speakers, following the player, and the real
// player into the test sound server; the menu item that toggles it.
TestCase {
    id: testCase
    name: "TranscriptPanel"
    when: windowShown
    visible: true
    width: 460
    height: 720

    property ApplicationWindow window: null

    Component {
        id: panelHost
        Rectangle {
            id: host
            property bool dark: false
            property alias panel: panel
            readonly property MainWindowState windowState: MainWindowState { showTranscriptPanel: true }
            readonly property VondrelTheme theme: VondrelTheme { scheme: host.dark ? VondrelTheme.Dark : VondrelTheme.Light }
            property string recordingID
            width: 440
            height: 700
            color: theme.background
            TranscriptPanel {
                id: panel
                anchors.fill: parent
                windowState: host.windowState
                theme: host.theme
                recordingID: host.recordingID
            }
        }
    }

    SignalSpy {
        id: transcriptSpy
        target: AppState.library
        signalName: "transcriptByRecordingChanged"
    }

    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
    }

    function cleanup() {
        AppState.sheets.alertMessage = ""
        if (window)
            frames.dispose(window)
        window = null
        panels.reset()
        recordings.reset()
        soundServer.releaseSoundServer()
    }

    // A meeting with turns at 0, 3 and 6 s by speakers 0, 1 and 0, and a
    // 10-second file; its panel.
    function makeMeeting(options) {
        const settings = Object.assign({ speakers: [0, 1, 0], dark: false, fileSeconds: 10 }, options || {})
        const id = recordings.addRecording("Weekly sync", true)
        panels.giveAudioFile(id, settings.fileSeconds)
        const texts = ["Let's look at the budget first.", "The numbers came in on Friday, a little under plan.",
                       "Then we agree to move the launch by a week."]
        const turnIDs = settings.speakers.map((speaker, i) => panels.addTurn(id, speaker, 3 * i, texts[i % texts.length]))
        const host = createTemporaryObject(panelHost, testCase, { recordingID: id, dark: settings.dark })
        verify(host)
        frames.rendered(host)
        return { id: id, turnIDs: turnIDs, host: host, panel: host.panel, windowState: host.windowState }
    }

    function rows(panel) {
        const list = findChild(panel, "transcriptTurnList")
        const found = []
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row)
                found.push(row)
        }
        return found
    }

    function storedText(id, turnID) {
        return AppState.library.transcriptTurns(id).find(turn => turn.id === turnID).text
    }

    // ---- Turn rows ----------------------------------------------------------

    function test_aClickSeeksTheTurnOnceTheDoubleClickIntervalHasPassed() {
        panels.useFakePlayer(true, 10)
        const meeting = makeMeeting()
        const other = recordings.addRecording("Another meeting", false)
        AppState.library.activeRecordingID = other
        const text = findChild(rows(meeting.panel)[1], "turnText")
        mouseClick(text)
        compare(panels.fakeOpens(), 0, "nothing seeks before the interval has passed")
        tryVerify(() => panels.fakeOpens() === 1)
        compare(AppState.library.activeRecordingID, meeting.id, "the meeting is selected first")
        compare(panels.fakeFile(), recordings.audioFile(meeting.id))
        compare(panels.fakePosition(), 3)
        verify(AppState.playback.isPlaying)
        compare(AppState.playback.playbackRecordingID, meeting.id)
    }

    function test_aClickOnATurnWithoutAnAudioFileSaysSoAndMovesNothing() {
        panels.useFakePlayer(true, 10)
        const meeting = makeMeeting()
        recordings.removeRecordingFile(meeting.id)
        mouseClick(findChild(rows(meeting.panel)[1], "turnText"))
        tryCompare(AppState.sheets, "alertMessage", "This recording is sample data \u2014 no on-disk file to seek into.")
        compare(AppState.library.activeRecordingID, meeting.id)
        compare(panels.fakeOpens(), 0)
        verify(!AppState.playback.isPlaying)
        compare(AppState.playback.playbackRecordingID, "")
    }

    function test_aDoubleClickEditsWithoutSeeking() {
        panels.useFakePlayer(true, 10)
        const meeting = makeMeeting()
        const row = rows(meeting.panel)[2]
        mouseDoubleClickSequence(findChild(row, "turnText"))
        compare(meeting.windowState.editingTurnID, meeting.turnIDs[2])
        compare(meeting.windowState.editingTurnText, "Then we agree to move the launch by a week.")
        const editor = findChild(row, "turnEditor")
        verify(editor)
        verify(editor.activeFocus)
        // The second click took back the seek the first one held for a double click's time.
        verify(!findChild(row, "pendingSeek").running)
        compare(panels.fakeOpens(), 0)
        verify(!AppState.playback.isPlaying)
    }

    function test_anEditIsStoredTrimmedOnReturnAndDroppedOnEscape_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, stored: "We move the launch by two weeks." },
            { tag: "Escape", key: Qt.Key_Escape, stored: "Then we agree to move the launch by a week." },
        ]
    }
    function test_anEditIsStoredTrimmedOnReturnAndDroppedOnEscape(data) {
        const meeting = makeMeeting()
        const row = rows(meeting.panel)[2]
        mouseDoubleClickSequence(findChild(row, "turnText"))
        const editor = findChild(row, "turnEditor")
        verify(editor && editor.activeFocus)
        editor.selectAll()
        keyClick(Qt.Key_Delete)
        for (const character of "  We move the launch by two weeks.  ")
            keyClick(character)
        compare(meeting.windowState.editingTurnText, "  We move the launch by two weeks.  ")
        keyClick(data.key)
        compare(meeting.windowState.editingTurnID, "")
        compare(storedText(meeting.id, meeting.turnIDs[2]), data.stored)
        tryCompare(findChild(rows(meeting.panel)[2], "turnText"), "text", data.stored)
        compare(findChild(rows(meeting.panel)[2], "turnEditor"), null)
    }

    function test_theSpeakerButtonOpensTheRenameSheetOnThatSpeaker() {
        const meeting = makeMeeting()
        AppState.library.activeRecordingID = ""
        panels.setSpeakerName(meeting.id, 1, "Ada")
        const button = findChild(rows(meeting.panel)[1], "turnSpeakerButton")
        compare(button.Accessible.name, "Ada")
        mouseClick(button)
        compare(AppState.library.activeRecordingID, meeting.id)
        verify(AppState.library.hasRenameTarget)
        compare(AppState.library.renameTargetSpeakerID, 1)
        compare(AppState.library.renameTargetLabel, "Ada")
        verify(!AppState.playback.isPlaying, "the speaker button does not seek")
    }

    // A long name is shown whole: the column widens to the widest name, the
    // same on every row, and a name wider than a third of the row wraps.
    function test_speakerNamesAreNotCutShort() {
        const meeting = makeMeeting({ speakers: [0, 1, 0] })
        panels.setSpeakerName(meeting.id, 0, "Bartholomew Featherstonehaugh")
        tryVerify(() => rows(meeting.panel).length === 3 && rows(meeting.panel)[0].item.speakerLabel.startsWith("Bartholomew"))
        frames.rendered(meeting.host)
        const buttons = rows(meeting.panel).map(row => findChild(row, "turnSpeakerButton"))
        for (const button of buttons) {
            const label = button.contentItem
            verify(!label.truncated, label.text + " is cut short")
            compare(button.width, buttons[0].width, "one column width")
        }
        const widest = buttons[0].contentItem
        verify(buttons[0].width > 70, "the column widened to " + buttons[0].width)
        // Wider than a third of the row, it wraps within the column.
        verify(widest.contentWidth <= buttons[0].width + 0.5, widest.contentWidth + " in " + buttons[0].width)
        verify(widest.lineCount > 1 || widest.contentWidth > 70, "all of the name is shown")
        // The turn's text starts beside the column, not under the name.
        const text = findChild(rows(meeting.panel)[0], "turnText")
        verify(text.mapToItem(meeting.panel, 0, 0).x >= buttons[0].mapToItem(meeting.panel, buttons[0].width, 0).x)
    }

    // ---- Header, close and the player ------------------------------------------

    function test_theHeaderCountsSpeakersAndTheChipsShowEachOnce_data() {
        return [
            { tag: "none", speakers: [], count: "0 speakers", chips: [] },
            { tag: "one", speakers: [0, 0], count: "1 speaker", chips: ["Speaker 1"] },
            { tag: "two", speakers: [2, 0, 2], count: "2 speakers", chips: ["Speaker 3", "Speaker 1"] },
        ]
    }
    function test_theHeaderCountsSpeakersAndTheChipsShowEachOnce(data) {
        const meeting = makeMeeting({ speakers: data.speakers })
        compare(findChild(meeting.panel, "speakerCountLabel").text, data.count)
        compare(findChild(meeting.panel, "speakerChips").visible, data.chips.length > 0)
        compare(meeting.panel.panelModel.speakers.map(s => s.label), data.chips)
        compare(findChild(meeting.panel, "playerBar").visible, true)
        compare(findChild(meeting.panel, "totalTime").text, "0:10", "the meeting's own length")
        compare(findChild(meeting.panel, "elapsedTime").text, "0:00")
    }

    function test_closingStopsPlaybackAndLeavesAPausedPlayerPaused_data() {
        return [
            { tag: "playing", pauseFirst: false },
            { tag: "paused", pauseFirst: true },
        ]
    }
    function test_closingStopsPlaybackAndLeavesAPausedPlayerPaused(data) {
        panels.useFakePlayer(true, 10)
        const meeting = makeMeeting()
        mouseClick(findChild(meeting.panel, "playPauseButton"))
        verify(AppState.playback.isPlaying)
        if (data.pauseFirst) {
            mouseClick(findChild(meeting.panel, "playPauseButton"))
            verify(!AppState.playback.isPlaying)
        }
        const plays = panels.fakePlays()
        const close = findChild(meeting.panel, "closeTranscriptButton")
        compare(close.Accessible.name, "Close transcript")
        mouseClick(close)
        verify(!meeting.windowState.showTranscriptPanel)
        verify(!AppState.playback.isPlaying)
        compare(panels.fakePlays(), plays, "closing never starts playback")
    }

    function test_thePlayerRowSeeksThisMeetingByItsOwnLength_data() {
        return [
            { tag: "skip back at 0", button: "skipBackButton", position: 0 },
            { tag: "skip forward", button: "skipForwardButton", position: 10 },
            { tag: "bar past the end", button: "progressBar", x: 1.5, position: 10 },
            { tag: "bar before the start", button: "progressBar", x: -0.5, position: 0 },
            { tag: "bar half way", button: "progressBar", x: 0.5, position: 5 },
        ]
    }
    function test_thePlayerRowSeeksThisMeetingByItsOwnLength(data) {
        panels.useFakePlayer(true, 10)
        const meeting = makeMeeting()
        const control = findChild(meeting.panel, data.button)
        if (data.x === undefined) {
            mouseClick(control)
        } else {
            // Pressed inside, then dragged to where the case points.
            mousePress(control, control.width / 2, control.height / 2)
            mouseMove(control, control.width * data.x, control.height / 2, -1, Qt.LeftButton)
            mouseRelease(control, control.width * data.x, control.height / 2)
        }
        compare(AppState.library.activeRecordingID, meeting.id)
        compare(panels.fakeFile(), recordings.audioFile(meeting.id))
        compare(panels.fakePosition(), data.position)
    }

    function test_playerNamesAndThePlayingMeetingsHighlight() {
        panels.useFakePlayer(true, 10)
        const meeting = makeMeeting()
        const other = makeMeeting()
        const names = ["skipBackButton", "playPauseButton", "skipForwardButton"].map(
                          name => findChild(meeting.panel, name).Accessible.name)
        compare(names, ["Skip back 15 seconds", "Play", "Skip forward 15 seconds"])

        other.panel.panelModel.seek(4)
        panels.moveFakePlayer(4)
        tryCompare(AppState.playback, "currentPlaybackTime", 4)
        // Only the meeting that plays highlights its turn and shows its time.
        tryCompare(rows(other.panel)[1], "highlighted", true)
        compare(findChild(other.panel, "playPauseButton").Accessible.name, "Pause")
        compare(findChild(other.panel, "elapsedTime").text, "0:04")
        compare(rows(meeting.panel).filter(row => row.highlighted).length, 0)
        compare(findChild(meeting.panel, "elapsedTime").text, "0:00")
        compare(findChild(meeting.panel, "playPauseButton").Accessible.name, "Play")
    }

    // The turn that plays is brought to the middle of a list too long to show.
    function test_theCurrentTurnIsCentred() {
        panels.useFakePlayer(true, 200)
        const meeting = makeMeeting({ speakers: Array.from({ length: 40 }, (_, i) => i % 2), fileSeconds: 200 })
        const list = findChild(meeting.panel, "transcriptTurnList")
        verify(list.contentHeight > 2 * list.height)
        meeting.panel.panelModel.seek(3 * 25)
        panels.moveFakePlayer(3 * 25 + 1)
        tryCompare(meeting.panel, "currentTurnIndex", 25)
        tryVerify(() => {
            const row = list.itemAtIndex(25)
            return row && !findChild(meeting.panel, "scrollToTurn").running
                && Math.abs(row.y + row.height / 2 - list.contentY - list.height / 2) <= list.topMargin
        }, 3000, "the current turn is centred (within the list's top margin)")
        verify(list.itemAtIndex(25).highlighted)
    }

    // ---- Merging speakers ------------------------------------------------------

    function test_aSingleSpeakerHasNoMergeSection() {
        const meeting = makeMeeting({ speakers: [0, 0, 0] })
        compare(findChild(meeting.panel, "mergeSpeakersSection"), null)
    }

    function test_mergingTwoSpeakers_data() {
        return [
            { tag: "confirm", from: -1, into: -1, action: "confirmMergeButton", calls: 1, open: false,
              labels: ["Speaker 2", "Speaker 2", "Speaker 2"] },
            { tag: "same speaker twice", from: 1, into: 1, action: "confirmMergeButton", calls: 0, open: true,
              labels: ["Speaker 1", "Speaker 2", "Speaker 1"] },
            { tag: "cancel", from: 1, into: 0, action: "cancelMergeButton", calls: 0, open: false,
              labels: ["Speaker 1", "Speaker 2", "Speaker 1"] },
        ]
    }
    function test_mergingTwoSpeakers(data) {
        const meeting = makeMeeting()
        const s = meeting.windowState
        mouseClick(findChild(meeting.panel, "mergeSpeakersButton"))
        verify(s.showMergePicker)
        compare([s.mergeFromSpeakerID, s.mergeIntoSpeakerID], [0, 1], "the first and second speaker")
        compare(findChild(meeting.panel, "mergeFromPicker").displayText, "Speaker 1")
        compare(findChild(meeting.panel, "mergeIntoPicker").displayText, "Speaker 2")
        if (data.from >= 0) {
            s.mergeFromSpeakerID = data.from
            s.mergeIntoSpeakerID = data.into
        }
        transcriptSpy.clear()
        mouseClick(findChild(meeting.panel, data.action))
        compare(transcriptSpy.count, data.calls)
        compare(s.showMergePicker, data.open)
        if (!data.open)
            compare([s.mergeFromSpeakerID, s.mergeIntoSpeakerID], [-1, -1])
        compare(AppState.library.transcriptTurns(meeting.id).map(turn => turn.speakerLabel), data.labels)
        // One speaker left: the section goes.
        tryVerify(() => (findChild(meeting.panel, "mergeSpeakersSection") === null) === (data.calls === 1))
    }

    // The picks of another meeting's page, whether the window's page moved
    // (the picks clear) or they were left in the window state (they count as
    // the defaults): the pickers and Confirm Merge both use this meeting's
    // first and second speaker.
    function test_picksMadeOnAnotherMeetingMergeWhatThePickersShow_data() {
        return [
            { tag: "the window's page moves", movesPage: true },
            { tag: "picks left in the window state", movesPage: false },
        ]
    }
    function test_picksMadeOnAnotherMeetingMergeWhatThePickersShow(data) {
        const meeting = makeMeeting()
        const s = meeting.windowState
        const other = recordings.addRecording("Hiring sync", false)
        panels.addTurn(other, 4, 0, "Welcome, everyone.")
        panels.addTurn(other, 2, 3, "Thanks for having me.")
        s.detailRecordingID = other
        meeting.host.recordingID = other
        mouseClick(findChild(meeting.panel, "mergeSpeakersButton"))
        s.mergeFromSpeakerID = 2
        s.mergeIntoSpeakerID = 4
        compare(findChild(meeting.panel, "mergeFromPicker").displayText, "Speaker 3")

        if (data.movesPage)
            s.detailRecordingID = meeting.id
        meeting.host.recordingID = meeting.id
        tryCompare(findChild(meeting.panel, "mergeFromPicker"), "displayText", "Speaker 1")
        compare(findChild(meeting.panel, "mergeIntoPicker").displayText, "Speaker 2")
        mouseClick(findChild(meeting.panel, "confirmMergeButton"))
        compare(AppState.library.transcriptTurns(meeting.id).map(turn => turn.speakerLabel),
                ["Speaker 2", "Speaker 2", "Speaker 2"])
        compare(AppState.library.transcriptTurns(other).map(turn => turn.speakerLabel), ["Speaker 5", "Speaker 3"])
    }

    // ---- The real player --------------------------------------------------------

    function test_theRealPlayerFollowsTheTurnsAndStopsWithThePanel() {
        if (!soundServer.takeSoundServer())
            skip("no test sound server (tools/test starts one)")
        const meeting = makeMeeting()
        mouseClick(findChild(rows(meeting.panel)[1], "turnText"))
        tryCompare(AppState.playback, "isPlaying", true, 10000, AppState.sheets.alertMessage)
        compare(AppState.playback.playbackRecordingID, meeting.id)
        tryVerify(() => AppState.playback.currentPlaybackTime >= 3, 5000, "played from 3 s")
        verify(AppState.playback.currentPlaybackTime < 6)
        tryCompare(rows(meeting.panel)[1], "highlighted", true)
        tryCompare(rows(meeting.panel)[2], "highlighted", true, 10000)
        verify(!rows(meeting.panel)[1].highlighted)
        mouseClick(findChild(meeting.panel, "closeTranscriptButton"))
        verify(!AppState.playback.isPlaying)
        verify(!meeting.windowState.showTranscriptPanel)
    }

    // ---- The menu item -----------------------------------------------------------

    function test_showTranscriptPanelTogglesThePanelOnAnOpenPage() {
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        frames.rendered(window.contentItem)
        AppState.onboarding.finishOnboarding()
        window.width = 1200
        // The main layout's first showing reads the library file: the
        // meeting comes after it.
        tryVerify(() => findChild(window.contentView, "mainLayout") !== null)
        tryCompare(AppState.library, "isLoadingLibrary", false)
        const id = recordings.addRecording("Weekly sync", true)
        panels.addTurn(id, 0, 0, "Hello there.")
        const windowState = window.contentView.windowState
        windowState.detailRecordingID = id
        const column = () => findChild(window.contentView, "transcriptPanel")
        tryVerify(() => column() !== null)
        verify(MenuCommands.isEnabled("showTranscript"))
        for (const shown of [true, false, true]) {
            MenuCommands.trigger("showTranscript")
            compare(windowState.showTranscriptPanel, shown)
            tryCompare(column(), "opacity", shown ? 1 : 0)
        }
        const view = findChild(column(), "transcriptPanelView")
        verify(view)
        compare(view.recordingID, id)
        tryVerify(() => findChild(view, "transcriptPanelRow") !== null)
        compare(findChild(view, "transcriptPanelRow").item.text, "Hello there.")
    }

    // However the meeting or its player leaves the screen, the sound stops
    // with it; the panel of another meeting shows no player for it.
    function test_leavingThePlayingMeetingPausesIt_data() {
        return [
            { tag: "back home", leave: s => s.returnHome() },
            { tag: "another meeting", leave: (s, other) => { s.detailRecordingID = other } },
            { tag: "the panel toggled off", leave: () => MenuCommands.trigger("showTranscript") },
            { tag: "the model hub over the window", leave: () => { AppState.sheets.showModelHub = true } },
        ]
    }
    function test_leavingThePlayingMeetingPausesIt(data) {
        panels.useFakePlayer(true, 10)
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        frames.rendered(window.contentItem)
        AppState.onboarding.finishOnboarding()
        window.width = 1200
        tryVerify(() => findChild(window.contentView, "mainLayout") !== null)
        tryCompare(AppState.library, "isLoadingLibrary", false)
        const other = recordings.addRecording("Hiring sync", true)
        const id = recordings.addRecording("Weekly sync", true)
        panels.giveAudioFile(id, 10)
        panels.addTurn(id, 0, 0, "Hello there.")
        const windowState = window.contentView.windowState
        windowState.detailRecordingID = id
        windowState.showTranscriptPanel = true
        let play = null
        tryVerify(() => {
            const column = findChild(window.contentView, "transcriptPanel")
            play = column ? findChild(column, "playPauseButton") : null
            return play !== null && play.width > 0 && column.opacity === 1
        })
        frames.rendered(window.contentItem)
        mouseClick(play)
        verify(AppState.playback.isPlaying, AppState.sheets.alertMessage)
        const plays = panels.fakePlays()
        data.leave(windowState, other)
        tryVerify(() => !AppState.playback.isPlaying, 2000, "the sound stops")
        compare(panels.fakePlays(), plays, "leaving never plays again")
        compare(AppState.playback.playbackRecordingID, id, "the player keeps its place in the file")
        AppState.sheets.showModelHub = false
    }

    // ---- Gallery ---------------------------------------------------------------

    function test_gallery_data() {
        return [
            { tag: "light", dark: false },
            { tag: "dark", dark: true },
        ]
    }
    function test_gallery(data) {
        panels.useFakePlayer(true, 10)
        const meeting = makeMeeting({ dark: data.dark })
        panels.setSpeakerName(meeting.id, 0, "Dana Scully")
        panels.setSpeakerName(meeting.id, 1, "Bartholomew Featherstonehaugh")
        meeting.panel.panelModel.seek(3)
        panels.moveFakePlayer(4)
        tryCompare(rows(meeting.panel)[1], "highlighted", true)
        frames.rendered(meeting.host)
        verify(gallery.save(meeting.host, "transcript-panel-highlighted-" + data.tag))
        mouseClick(findChild(meeting.panel, "mergeSpeakersButton"))
        verify(findChild(meeting.panel, "mergeSpeakersPanel").visible)
        frames.rendered(meeting.host)
        verify(gallery.save(meeting.host, "transcript-panel-merge-" + data.tag))
    }
}
