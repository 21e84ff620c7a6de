import QtQuick
import QtTest
import VondrelCore

// Saves a picture of each first-run step, and of the set-up step waiting,
// ready and failed, into the build folder's gallery/ for a reviewer, and
// reads them back: the window keeps its light palette.
TestCase {
    id: testCase
    name: "MacOnboardingGallery"
    when: windowShown
    visible: true
    width: 720
    height: 640

    OnboardingViewFixture {
        id: fixture
        test: testCase
    }

    GalleryShots {
        id: shots
        test: testCase
    }

    function init() {
        failOnWarning(/.*/)
    }

    // Saves the window once its entrance has ended and checks a corner is
    // the light background.
    function shoot(name) {
        tryCompare(fixture.child("pageArea"), "opacity", 1)
        tryCompare(fixture.child("stepTitle"), "opacity", 1)
        frames.rendered(fixture.view)
        const path = shots.save(fixture.view, "onboarding-" + name)
        verify(Qt.colorEqual(shots.read(path, 4, 600), VondrelColors.lightBackground), name + " keeps the light background")
    }

    function test_eachStep() {
        fixture.make({ localModels: onboardingHost.localModels([1, 2, 4, 8]), recommendedModelID: "model-4" })
        shoot("welcome")
        fixture.goTo("recordingMode")
        shoot("recording-mode")
        fixture.goTo("storageLocation")
        shoot("storage")
        fixture.goTo("calendarAccess")
        shoot("calendar")
        fixture.goTo("setup")
        fixture.flow.transcriptionDownloadProgress = 0.42
        fixture.flow.aiModelDownloadProgress = 0.05
        fixture.openModelList()
        shoot("setup-waiting")
    }

    function test_setupStates_data() {
        const network = " could not be downloaded because of a network error: A server with the specified host name "
                      + "could not be found. (Could not resolve host: huggingface.co). Check the internet connection, "
                      + "then press Retry."
        return [
            { tag: "ready", transcriptionError: "", summaryError: "", ready: true },
            { tag: "failed", transcriptionError: "", summaryError: "The model could not be downloaded.", ready: false },
            { tag: "both-failed", transcriptionError: "The transcription model" + network,
              summaryError: "Model 4" + network, ready: false },
        ]
    }

    function test_setupStates(data) {
        fixture.make()
        fixture.goTo("setup")
        fixture.flow.transcriptionDownloadProgress = 1
        fixture.flow.aiModelDownloadProgress = 1
        fixture.flow.isTranscriptionDownloaded = data.transcriptionError === ""
        fixture.flow.isAIModelDownloaded = data.ready
        fixture.flow.transcriptionModelError = data.transcriptionError
        fixture.flow.aiModelError = data.summaryError
        if (data.ready)
            tryCompare(fixture.child("closingMessage"), "opacity", 1)
        shoot("setup-" + data.tag)
    }

    function test_calendarStates_data() {
        return [{ tag: "none-found", count: 0 }, { tag: "two-found", count: 2 }]
    }

    function test_calendarStates(data) {
        fixture.make({}, "granted", true)
        onboardingHost.giveCalendars(fixture.flow, data.count)
        fixture.flow.refreshCalendarStatus()
        fixture.goTo("calendarAccess")
        tryCompare(fixture.flow, "calendarsFound", data.count)
        shoot("calendar-" + data.tag)
    }
}
