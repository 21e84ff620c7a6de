import QtQuick
import QtTest
import VondrelCore

// A first-run window at its landed 720 × 640 on a real flow from the
// onboarding host, with a scripted folder chooser and spies on what it asks
// of its host.
Item {
    id: fixture

    // The test case whose checks these use.
    property TestCase test
    property var flow: null
    property MacOnboardingView view: null

    readonly property alias finishes: finishSpy
    readonly property alias downloads: downloadsSpy
    readonly property alias chooser: scriptedChooser

    width: 720
    height: 640

    Component {
        id: viewComponent
        MacOnboardingView {
            width: 720
            height: 640
        }
    }

    SignalSpy {
        id: finishSpy
        signalName: "finish"
    }
    SignalSpy {
        id: downloadsSpy
        signalName: "startDownloads"
    }

    // Answers each choose() at once with the next of `answers`, as the
    // folder panel would after the user picked or cancelled.
    QtObject {
        id: scriptedChooser
        property var answers: []
        property var asked: []
        function choose(title, acceptLabel, done) {
            asked.push([title, acceptLabel])
            done(answers.shift())
        }
    }

    // A window on a new flow whose calendar answers as given; `properties`
    // override the inputs of a 16 GB computer.
    function make(properties, calendarStatus, grantsCalendar) {
        flow = onboardingHost.makeFlow(calendarStatus ?? "notDetermined", grantsCalendar ?? true)
        const inputs = Object.assign({
            flow: flow,
            folderChooser: scriptedChooser,
            recommendedTranscriptionTier: "balanced",
            localModels: onboardingHost.localModels([1, 2, 4, 8, 12, 24]),
            recommendedModelID: "model-4",
            hardwareChipName: "Test CPU",
            hardwareRAMGB: 16
        }, properties ?? {})
        scriptedChooser.answers = []
        scriptedChooser.asked = []
        view = test.createTemporaryObject(viewComponent, fixture, inputs)
        test.verify(view, "the window is made")
        finishSpy.target = view
        downloadsSpy.target = view
        finishSpy.clear()
        downloadsSpy.clear()
        frames.rendered(view)
        return view
    }

    function child(name: string): Item {
        const item = test.findChild(view, name)
        test.verify(item, "the window has " + name)
        return item
    }

    // Opens the set-up page's model list and waits until it shows all of
    // its content, which sits in its one child.
    function openModelList() {
        const list = child("modelList")
        test.verify(!list.visible)
        test.mouseClick(child("changeModelButton"))
        test.tryVerify(() => list.height > 0 && list.height === list.children[0].height, 2000, "the model list opens")
    }

    // Presses the footer's Continue until the flow shows `step`.
    function goTo(step: string) {
        const steps = ["welcome", "recordingMode", "storageLocation", "calendarAccess", "setup"]
        test.verify(steps.indexOf(step) >= steps.indexOf(flow.currentStep), "forward to " + step)
        while (flow.currentStep !== step)
            test.mouseClick(child("continueButton"))
        test.tryCompare(view, "animateIn", true)
    }
}
