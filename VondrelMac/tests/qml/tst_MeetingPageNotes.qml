import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// A meeting's notes area when no notes were written (in this run or an
// earlier one), and what the speaker chips say of basic detection.
TestCase {
    id: testCase
    name: "MeetingPageNotes"
    when: windowShown
    visible: true
    width: 820
    height: 1200

    Component {
        id: pageComponent
        MeetingPageHost {
            width: testCase.width
            height: testCase.height
        }
    }

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        cloudNotes.reset()
        pages.reset()
        homes.reset()
        recorders.showIdle()
        recordings.reset()
    }

    function makePage(id, height) {
        const host = createTemporaryObject(pageComponent, testCase,
                                           { recordingID: id, height: height || testCase.height })
        verify(host)
        frames.rendered(host)
        return host
    }

    function element(host, name) {
        const found = findChild(host.page, name)
        verify(found, name)
        return found
    }

    // Notes made unasked that were not written say why under the notes, with
    // the control that mends the cause beside Try Again; a failed request
    // has nothing to mend but trying again.
    function test_notesThatWereNotWrittenSayWhyAndWhatMendsIt_data() {
        return [
            { tag: "light", dark: false },
            { tag: "dark", dark: true },
        ]
    }

    function test_notesThatWereNotWrittenSayWhyAndWhatMendsIt(data) {
        const id = recordings.addRecording("Design sync", false)
        pages.addSpeakerTurn(id, 0, "We ship on Friday.")
        const reason = "No local model is active: download one or activate a downloaded one in the Model Hub."
        const host = makePage(id)
        host.theme.scheme = data.dark ? VondrelTheme.Dark : VondrelTheme.Light
        const strip = element(host, "notesAdvice")
        compare(strip.visible, false, "nothing failed yet")
        pages.failNotes(id, "localModel", reason)
        tryCompare(strip, "visible", true)
        compare(findChild(strip, "notesAdviceText").text, "No notes were written for this meeting. " + reason)
        const fix = findChild(strip, "notesAdviceFix")
        const retry = findChild(strip, "notesAdviceRetry")
        verify(fix.visible && retry.visible)
        compare(fix.text, "Open Model Hub")
        frames.rendered(host)
        verify(gallery.save(strip, "meeting-page-notes-not-written-" + data.tag))
        mouseClick(fix)
        tryCompare(AppState.sheets, "showModelHub", true)
        AppState.sheets.showModelHub = false

        pages.failNotes(id, "request", "The model failed: the model is overloaded")
        tryCompare(fix, "visible", false)
        verify(retry.visible)
        compare(findChild(strip, "notesAdviceText").text,
                "No notes were written for this meeting. The model failed: the model is overloaded")
    }

    // Notes an earlier run did not write say why after a start, as that run
    // said it: a failure beside what mends it and Try Again, notes a quit cut
    // short beside Try Again alone. Notes written at Try Again take the
    // reason away, in the library file too.
    function test_notesAnEarlierRunDidNotWriteSayWhyAfterAStart_data() {
        return [
            { tag: "no local model", how: "localModel", fixLabel: "Open Model Hub" },
            { tag: "cut short by a quit", how: "quit", fixLabel: "",
              reason: "Vondrel quit before they were finished." },
        ]
    }

    function test_notesAnEarlierRunDidNotWriteSayWhyAfterAStart(data) {
        const left = pages.leaveNotesUnwrittenByAnEarlierRun("Design review", data.how)
        verify(left.id, left.failed)
        const host = makePage(left.id)
        const strip = element(host, "notesAdvice")
        tryCompare(strip, "visible", true)
        verify(left.reason !== "")
        if (data.reason)
            compare(left.reason, data.reason)
        compare(findChild(strip, "notesAdviceText").text, "No notes were written for this meeting. " + left.reason)
        const fix = findChild(strip, "notesAdviceFix")
        const retry = findChild(strip, "notesAdviceRetry")
        compare(fix.visible, data.fixLabel !== "")
        if (fix.visible)
            compare(fix.text, data.fixLabel)
        verify(retry.visible && retry.enabled)

        cloudNotes.start("## Decisions\n- Ship on Friday", "Design review")
        mouseClick(retry)
        tryVerify(() => cloudNotes.notesInLibraryFile(left.id).enhanced === "## Decisions\n- Ship on Friday", 10000,
                  AppState.sheets.alertMessage)
        tryCompare(AppState.processing, "isEnhancing", false)
        compare(strip.visible, false)
        compare(findChild(strip, "notesAdviceText").text, "")
        compare(AppState.sheets.alertMessage, "")
    }

    // Speakers from basic detection say so beside their count, with the
    // sentence that says why and that the next recording tries the models
    // again; speakers from the models say nothing of it.
    function test_basicDetectionSpeakersSaySo_data() {
        return [
            { tag: "light", dark: false },
            { tag: "dark", dark: true },
        ]
    }

    function test_basicDetectionSpeakersSaySo(data) {
        const id = recordings.addRecording("Hallway chat", false)
        pages.addSpeakerTurn(id, 0, "Hello.")
        pages.addSpeakerTurn(id, 1, "Hi there.")
        const host = makePage(id)
        host.theme.scheme = data.dark ? VondrelTheme.Dark : VondrelTheme.Light
        const label = element(host, "basicDetectionLabel")
        const advice = element(host, "basicDetectionAdvice")
        compare(element(host, "meetingSpeakerCount").text, "2 speakers")
        verify(!label.visible && !advice.visible, "speakers from the models")

        settingsSupport.failSpeakerModels("the segmentation model is missing.")
        settingsSupport.setDiarizer(false, false)
        try {
            pages.markBasicSpeakers(id)
            tryCompare(label, "visible", true)
            verify(advice.visible)
            compare(label.text, "(basic detection)")
            compare(advice.text, "These speakers come from basic detection. " + AppState.processing.speakerModelsAdvice)
            verify(advice.text.indexOf("The next recording tries them again") >= 0, advice.text)
            frames.rendered(host)
            verify(gallery.save(element(host, "meetingTitleBlock"), "meeting-page-basic-speakers-" + data.tag))
        } finally {
            settingsSupport.failSpeakerModels("")
            settingsSupport.setDiarizer(false, true)
        }
        // With the models loaded since, the meeting still says what made its speakers.
        tryCompare(advice, "text",
                   "These speakers come from basic detection: the speaker models could not load, or heard no speech, when this meeting was processed.")
    }
}
