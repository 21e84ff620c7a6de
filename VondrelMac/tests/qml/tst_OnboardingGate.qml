import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The window's gate on a program of its own that has not started up yet:
// the first-run window until onboarding is finished, then the main layout,
// whose first showing starts the program once.
TestCase {
    name: "OnboardingGate"
    when: windowShown

    property ApplicationWindow window: null

    function makeWindow() {
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        frames.rendered(window.contentItem)
    }

    function init() {
        // Offscreen windows cannot pass size limits on; anything else fails.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
    }

    function cleanup() {
        frames.dispose(window)
        window = null
    }

    function test_gateSwitchesWithoutARestartAndStartsUpOnce() {
        const onFile = layouts.addRecordingToLibraryFile("On file")
        makeWindow()
        verify(findChild(window.contentView, "onboardingSlot").item, "the first-run window shows")
        compare(findChild(window.contentView, "mainLayout"), null)
        compare(AppState.library.allRecordings.count, 0, "nothing is loaded before the main layout shows")
        compare(AppState.knowledge.recipes.count, 0)
        const inputs = findChild(window.contentView, "onboardingSlot").item.gateInputs
        verify(inputs.localModelIDs.length > 0)
        verify(["fast", "balanced", "best"].indexOf(inputs.recommendedTranscriptionTier) >= 0)
        verify(inputs.recommendedModelID !== "")

        // Through the five steps; offline, the summary model cannot come, and
        // the window offers to finish without it.
        const onboarding = findChild(window.contentView, "onboardingSlot").item
        compare(onboarding.flow, AppState.onboarding.flow)
        compare(onboarding.localModels.length, inputs.localModelIDs.length)
        verify(!AppState.settings.isOfflineMode)
        AppState.settings.toggleOfflineMode()
        for (const step of ["recordingMode", "storageLocation", "calendarAccess", "setup"]) {
            mouseClick(findChild(onboarding, "continueButton"))
            compare(AppState.onboarding.flow.currentStep, step)
        }
        const finishAnyway = findChild(onboarding, "finishAnywayButton")
        tryVerify(() => finishAnyway.visible, 20000, "the failed download offers to finish anyway")
        mouseClick(finishAnyway)
        AppState.settings.toggleOfflineMode()
        tryVerify(() => findChild(window.contentView, "mainLayout") !== null)
        verify(!findChild(window.contentView, "onboardingSlot").item, "the first-run window is gone")
        compare(AppState.library.allRecordings.count, 1, "the start-up loaded the library")
        verify(AppState.library.hasRecording(onFile))
        verify(AppState.knowledge.recipes.count > 0, "and merged the built-in recipes")

        // A second showing does not load the file over what is in memory.
        const inMemory = recordings.addRecording("Not saved yet", true)
        layouts.addRecordingToLibraryFile("Added to the file")
        AppState.onboarding.resetOnboarding()
        tryVerify(() => findChild(window.contentView, "mainLayout") === null)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => findChild(window.contentView, "mainLayout") !== null)
        compare(AppState.library.allRecordings.count, 2)
        verify(AppState.library.hasRecording(inMemory))
    }

}
