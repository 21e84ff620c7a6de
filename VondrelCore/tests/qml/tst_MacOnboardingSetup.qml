import QtQuick
import QtTest
import VondrelCore

// The first-run window's set-up page and Get Started, with the host's
// download progress written into a real flow as the application state
// writes it.
TestCase {
    id: testCase
    name: "MacOnboardingSetup"
    when: windowShown
    visible: true
    width: 720
    height: 640

    OnboardingViewFixture {
        id: fixture
        test: testCase
    }

    function init() {
        failOnWarning(/.*/)
    }

    // The tier and model of the last startDownloads.
    function lastDownload() {
        return Array.from(fixture.downloads.signalArguments[fixture.downloads.count - 1])
    }

    function test_downloadsStartOnAppearanceAndOnEveryPick() {
        fixture.make()
        fixture.goTo("calendarAccess")
        compare(fixture.downloads.count, 0, "nothing starts before the set-up page")
        fixture.goTo("setup")
        compare(fixture.downloads.count, 1)
        compare(lastDownload(), ["balanced", "model-4"])

        const list = fixture.child("modelList")
        fixture.openModelList()
        mouseClick(fixture.child("modelOption_model-2"))
        compare(fixture.downloads.count, 2)
        compare(lastDownload(), ["balanced", "model-2"])
        tryVerify(() => !list.visible, 2000, "the list closes on a pick")
        compare(findChild(fixture.child("summaryRow"), "rowTitle").text, "Model 2")

        fixture.openModelList()
        verify(fixture.child("modelOption_model-2").isSelected)
        mouseClick(fixture.child("modelOption_model-2"))
        compare(fixture.downloads.count, 3, "the same pick again asks again")
        compare(lastDownload(), ["balanced", "model-2"])

        // The page coming into view again asks again.
        fixture.flow.reset()
        fixture.goTo("setup")
        compare(fixture.downloads.count, 4)
        compare(lastDownload(), ["balanced", "model-2"])
    }

    // Of options needing 1 to 24 GB, those that leave the computer 6 GB,
    // and always those needing at most 1 GB.
    function test_offeredModels_data() {
        return [
            { tag: "16 GB", ram: 16, offered: [1, 2, 3, 4, 8, 10] },
            { tag: "8 GB", ram: 8, offered: [1, 2] },
            { tag: "6 GB", ram: 6, offered: [1] },
        ]
    }

    function test_offeredModels(data) {
        const needs = [1, 2, 3, 4, 8, 10, 11, 12, 24]
        fixture.make({ hardwareRAMGB: data.ram, localModels: onboardingHost.localModels(needs) })
        fixture.goTo("setup")
        fixture.openModelList()
        for (const need of needs)
            compare(findChild(fixture.view, "modelOption_model-" + need) !== null, data.offered.indexOf(need) >= 0,
                    need + " GB")
        compare(fixture.child("hardwareText").text, "Test CPU · " + data.ram + " GB RAM")
    }

    // A long list scrolls into the page as it opens, down to its last model.
    function test_longModelListScrollsIntoView() {
        const needs = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
        fixture.make({ localModels: onboardingHost.localModels(needs) })
        fixture.goTo("setup")
        fixture.openModelList()
        const page = fixture.child("pageArea")
        const last = fixture.child("modelOption_model-10")
        const bottom = last.mapToItem(page, 0, last.height).y
        verify(bottom <= page.height + 0.5, "the last model is in view: " + bottom + " of " + page.height)
        mouseClick(last)
        compare(lastDownload(), ["balanced", "model-10"])
    }

    // A row's look for its progress and flag; `fill` is the bar's covered
    // part, null where there is no bar.
    function test_rows_data() {
        return [
            { tag: "started", progress: 0.05, ready: false, percent: "5%", fill: 0.05 },
            { tag: "almost", progress: 0.999, ready: false, percent: "99%", fill: 0.999 },
            { tag: "complete before the flag", progress: 1, ready: false, percent: "100%", fill: 1 },
            { tag: "ready", progress: 1, ready: true, percent: null, fill: null },
            { tag: "not a number", progress: NaN, ready: false, percent: "0%", fill: 0 },
            { tag: "beyond the end", progress: 7, ready: false, percent: "700%", fill: 1 },
        ]
    }

    function test_rows(data) {
        fixture.make()
        fixture.goTo("setup")
        fixture.flow.transcriptionDownloadProgress = data.progress
        fixture.flow.isTranscriptionDownloaded = data.ready
        fixture.flow.aiModelDownloadProgress = data.progress
        fixture.flow.isAIModelDownloaded = data.ready
        for (const name of ["transcriptionRow", "summaryRow"]) {
            const row = fixture.child(name)
            const track = findChild(row, "progressTrack")
            compare(findChild(row, "percentText").visible, data.percent !== null, name)
            compare(findChild(row, "readyText").visible, data.ready, name)
            compare(track.visible, data.fill !== null, name)
            if (data.percent !== null)
                compare(findChild(row, "percentText").text, data.percent, name)
            if (data.fill !== null)
                fuzzyCompare(findChild(row, "progressFill").width, track.width * data.fill, 0.01, name)
            verify(Qt.colorEqual(findChild(row, "statusDisc").color, data.ready
                ? VondrelColors.withOpacity(VondrelColors.fromHex("8bb587"), 0.15)
                : VondrelColors.withOpacity(VondrelColors.lightAccent, 0.1)), name)
            compare(findChild(row, "retryButton").visible, false)
        }
        compare(findChild(fixture.child("transcriptionRow"), "rowTitle").text, "Balanced quality transcription")
        // What the balanced tier really downloads, as the README gives it.
        compare(findChild(fixture.child("transcriptionRow"), "rowSubtitle").text, "~970 MB download")
    }

    // A model outside the list still names the row plainly and is asked for.
    function test_unknownModelStillStarts() {
        fixture.make({ recommendedModelID: "not-in-the-list" })
        fixture.goTo("setup")
        compare(lastDownload(), ["balanced", "not-in-the-list"])
        const row = fixture.child("summaryRow")
        compare(findChild(row, "rowTitle").text, "AI Summary Model")
        compare(findChild(row, "rowSubtitle").text, " · On-device summaries")
        fixture.view.selectedModelID = "model-1"
        compare(findChild(row, "rowSubtitle").text, "500 MB · On-device summaries")
    }

    // A failed row shows its error and Retry, which asks for the downloads
    // again; the footer offers to finish without the model.
    function test_failure_data() {
        return [
            { tag: "transcription", row: "transcriptionRow", error: "transcriptionModelError", flag: "isTranscriptionDownloaded" },
            { tag: "summary model", row: "summaryRow", error: "aiModelError", flag: "isAIModelDownloaded" },
        ]
    }

    function test_failure(data) {
        fixture.make()
        fixture.goTo("setup")
        const row = fixture.child(data.row)
        const finishAnyway = fixture.child("finishAnywayButton")
        fixture.flow.transcriptionDownloadProgress = 1
        fixture.flow.aiModelDownloadProgress = 1
        fixture.flow[data.error] = "The model could not be downloaded."
        compare(findChild(row, "errorText").text, "The model could not be downloaded.")
        verify(findChild(row, "errorText").visible)
        verify(!findChild(row, "percentText").visible)
        verify(!findChild(row, "readyText").visible)
        verify(findChild(row, "retryButton").visible)
        verify(finishAnyway.visible)
        verify(!fixture.child("getStartedButton").enabled)

        mouseClick(findChild(row, "retryButton"))
        compare(fixture.downloads.count, 2)
        compare(lastDownload(), ["balanced", "model-4"])

        mouseClick(finishAnyway)
        compare(fixture.finishes.count, 1)
        mouseClick(finishAnyway)
        compare(fixture.finishes.count, 2, "once per press")

        // Starting again clears the error; the row waits once more.
        fixture.flow[data.error] = ""
        fixture.flow.transcriptionDownloadProgress = 0.05
        fixture.flow.aiModelDownloadProgress = 0.05
        verify(!findChild(row, "retryButton").visible)
        verify(findChild(row, "percentText").visible)
        verify(!finishAnyway.visible)
    }

    function test_getStartedWaitsForBothModels() {
        fixture.make()
        fixture.goTo("setup")
        const button = fixture.child("getStartedButton")
        const closing = fixture.child("closingMessage")
        const spinner = fixture.child("setupSpinner")
        for (const ready of [[false, false], [true, false], [false, true]]) {
            fixture.flow.isTranscriptionDownloaded = ready[0]
            fixture.flow.isAIModelDownloaded = ready[1]
            verify(!button.enabled, String(ready))
            compare(button.text, "Setting up…")
            verify(spinner.visible)
            verify(!closing.visible)
            mouseClick(button)
            compare(fixture.finishes.count, 0, "a disabled Get Started does nothing")
        }
        fixture.flow.isTranscriptionDownloaded = true
        fixture.flow.isAIModelDownloaded = true
        verify(button.enabled)
        compare(button.text, "Get Started")
        verify(!spinner.visible)
        tryCompare(closing, "opacity", 1)
        tryCompare(closing, "scale", 1)
        verify(!fixture.child("finishAnywayButton").visible)
        mouseClick(button)
        compare(fixture.finishes.count, 1)
        mouseClick(button)
        compare(fixture.finishes.count, 2, "once per press")
    }

    function test_modelListGoesOnceTheSummaryModelIsReady() {
        fixture.make()
        fixture.goTo("setup")
        const list = fixture.child("modelList")
        fixture.openModelList()
        fixture.flow.isAIModelDownloaded = true
        verify(!fixture.child("changeModelButton").visible)
        tryVerify(() => !list.visible)
    }

    // A long reason shows whole, wrapped inside its row; once nothing is
    // under way any more, the button says the set-up failed, without the
    // spinner, and the page says what Retry and Finish anyway do.
    function test_aFailedSetUpSaysSoWithTheWholeReason() {
        // Short enough that the page scrolls.
        fixture.make({ height: 560 })
        fixture.goTo("setup")
        const reason = "The transcription model could not be downloaded because of a network error: A server with the "
                     + "specified host name could not be found. (Could not resolve host: huggingface.co). Check the "
                     + "internet connection, then press Retry."
        const button = fixture.child("getStartedButton")
        const message = fixture.child("setupFailedMessage")
        fixture.flow.transcriptionDownloadProgress = 1
        fixture.flow.transcriptionModelError = reason
        fixture.flow.aiModelDownloadProgress = 0.4

        const row = fixture.child("transcriptionRow")
        const error = findChild(row, "errorText")
        frames.rendered(fixture.view)
        compare(error.text, reason)
        verify(!error.truncated, "nothing of the reason is cut")
        verify(error.lineCount > 1, "it wraps")
        const bottom = error.mapToItem(row, 0, error.height).y
        verify(bottom <= row.height, "the reason fits in its row: " + bottom + " of " + row.height)
        compare(button.text, "Setting up…", "the summary model is still coming")
        verify(fixture.child("setupSpinner").visible)
        verify(!message.visible)

        fixture.flow.aiModelDownloadProgress = 1
        fixture.flow.aiModelError = "Model 4 could not be downloaded: Server returned HTTP 503."
        compare(button.text, "Set-up failed")
        verify(!button.enabled)
        verify(!fixture.child("setupSpinner").visible, "nothing spins once nothing is under way")
        verify(fixture.child("setupFailedMark").visible)
        verify(message.visible)
        const pageArea = fixture.child("pageArea")
        frames.rendered(fixture.view)
        tryVerify(() => message.mapToItem(pageArea, 0, message.height).y <= pageArea.height + 0.5, 2000,
                  "the page scrolls to what Retry and Finish anyway do")
        compare(fixture.child("setupFailureAdvice").text, fixture.flow.setupFailureAdvice)
        verify(fixture.flow.setupFailureAdvice.startsWith("Retry tries both downloads again. Finish anyway opens Vondrel"))
        verify(fixture.child("finishAnywayButton").visible)
        compare(button.Accessible.description, fixture.flow.setupFailureAdvice)

        // Retry: both start again, and the button waits once more.
        mouseClick(findChild(fixture.child("summaryRow"), "retryButton"))
        compare(fixture.downloads.count, 2)
        fixture.flow.transcriptionModelError = ""
        fixture.flow.aiModelError = ""
        compare(button.text, "Setting up…")
        verify(!message.visible)
    }

    // The speaker models hold up nothing here; once they have failed, the
    // page says why and what to do, whole and wrapped, as plain text.
    function test_speakerModelsThatFailedSayWhyAndWhatToDo() {
        fixture.make()
        fixture.goTo("setup")
        const message = fixture.child("speakerModelsMessage")
        verify(!message.visible)
        const advice = "The speaker models could not load: the speaker models of owner/speakers "
                     + "on the Hugging Face Hub are shared only with users who accept its conditions, and no access "
                     + "token was given. Sign in at https://huggingface.co/owner/speakers, accept the conditions of "
                     + "the repository there, then give a read access token of that account in the environment "
                     + "variable HF_TOKEN or the secret store <b>now</b>. Recordings use basic speaker detection "
                     + "until they do."
        fixture.flow.speakerModelsAdvice = advice
        try {
            verify(message.visible)
            const text = fixture.child("speakerModelsAdvice")
            frames.rendered(fixture.view)
            compare(text.text, advice)
            compare(text.textFormat, Text.PlainText)
            verify(!text.truncated, "nothing of the reason is cut")
            verify(text.lineCount > 2, "it wraps: " + text.lineCount + " lines")
            verify(text.width <= message.width, "inside the page")
            compare(fixture.child("getStartedButton").text, "Setting up…", "the set-up waits only for its two models")
        } finally {
            fixture.flow.speakerModelsAdvice = ""
        }
        verify(!message.visible)
    }
}
