import QtQuick
import QtTest
import VondrelCore
import "PixelChecks.js" as PixelChecks

// The phone first-run screen over a real phone flow, which the screens host
// makes with a stub permission resolver and a scripted cloud account; the
// host records every signal the screen emits.
TestCase {
    id: testCase
    name: "iOSOnboardingView"
    when: windowShown
    visible: true
    width: 400
    height: 860

    // Its file name is no QML type name, so an embedder loads it by address.
    readonly property Component viewComponent: Qt.createComponent("qrc:/qt/qml/VondrelCore/qml/iOSOnboardingView.qml")

    readonly property var steps: ["welcome", "iCloudSync", "microphonePermission", "callObserverInfo", "complete"]

    function init() {
        failOnWarning(/.*/)
    }

    GalleryShots {
        id: shots
        test: testCase
    }

    function makeView(microphoneAnswer, step, scheme) {
        compare(viewComponent.status, Component.Ready, viewComponent.errorString())
        const flow = screensHost.makePhoneFlow(microphoneAnswer ?? "granted")
        verify(flow)
        if (step)
            flow.currentStep = step
        const view = createTemporaryObject(viewComponent, testCase, { flow: flow, width: 390, height: 844 })
        verify(view)
        view.theme.scheme = scheme ?? VondrelTheme.Light
        screensHost.watch(view)
        frames.rendered(view)
        return view
    }

    function part(view, name) {
        const found = findChild(view, name)
        verify(found, name)
        return found
    }

    function verifyContinue(view, enabled) {
        const button = part(view, "continue")
        verify(button.visible)
        compare(button.enabled, enabled)
        compare(button.faceOpacity, enabled ? 1 : 0.4)
        compare(button.textOpacity, enabled ? 1 : 0.5)
    }

    function test_firstDisplay() {
        const view = makeView()
        const first = part(view, "mark:welcome")
        compare(first.width, 28)
        verify(Qt.colorEqual(first.color, VondrelColors.tomato))
        for (const step of steps.slice(1)) {
            const mark = part(view, "mark:" + step)
            compare(mark.width, 16, step)
            verify(Qt.colorEqual(mark.color, view.theme.hairline), step)
        }
        compare(part(view, "stepTitle").text, "Welcome to Vondrel")
        compare(part(view, "stepSubtitle").text,
                "Vondrel records and transcribes your conversations. Setup takes about 30 seconds.")
        for (const content of ["iCloudContent", "microphoneContent", "callContent", "completionBadge"])
            verify(!part(view, content).visible, content)
        verify(!part(view, "back").visible)
        verify(!part(view, "openVondrel").visible)
        compare(part(view, "continue").text, "Get started")
        verifyContinue(view, true)
    }

    function test_eachStep_data() {
        return [
            { tag: "welcome", title: "Welcome to Vondrel", back: false, primary: "continue", label: "Get started" },
            { tag: "iCloudSync", title: "Sync with iCloud", content: "iCloudContent", back: true, primary: "continue",
              label: "Continue" },
            { tag: "microphonePermission", title: "Allow microphone", content: "microphoneContent", back: true,
              primary: "continue", label: "Continue" },
            { tag: "callObserverInfo", title: "About phone calls", content: "callContent", back: true,
              primary: "continue", label: "Continue" },
            { tag: "complete", title: "You're set", content: "completionBadge", back: false, primary: "openVondrel",
              label: "Open Vondrel" },
        ]
    }

    function test_eachStep(data) {
        const view = makeView("granted", data.tag)
        for (const step of steps) {
            const mark = part(view, "mark:" + step)
            compare(mark.width, step === data.tag ? 28 : 16, step)
        }
        compare(part(view, "stepTitle").text, data.title)
        for (const content of ["iCloudContent", "microphoneContent", "callContent", "completionBadge"])
            compare(part(view, content).visible, content === data.content, content)
        compare(part(view, "back").visible, data.back)
        const primary = part(view, data.primary)
        verify(primary.visible)
        compare(primary.text, data.label)
        verify(!part(view, data.primary === "continue" ? "openVondrel" : "continue").visible)
    }

    function test_walkingThroughWithTheButtons() {
        const view = makeView("granted")
        const flow = view.flow
        mouseClick(part(view, "continue"))
        compare(flow.currentStep, "iCloudSync")
        // Dimmed and disabled: a click does not move on.
        verifyContinue(view, false)
        mouseClick(part(view, "continue"))
        compare(flow.currentStep, "iCloudSync")

        screensHost.setAccountAnswer("available")
        flow.checkICloud()
        tryCompare(flow, "iCloudOK", true)
        verifyContinue(view, true)
        mouseClick(part(view, "continue"))
        compare(flow.currentStep, "microphonePermission")

        mouseClick(part(view, "allowMicrophone"))
        tryCompare(flow, "microphoneStatus", "granted")
        compare(screensHost.stubMicrophone(), "granted")
        mouseClick(part(view, "continue"))
        compare(flow.currentStep, "callObserverInfo")

        // Back keeps what was granted.
        mouseClick(part(view, "back"))
        compare(flow.currentStep, "microphonePermission")
        compare(findChild(part(view, "microphoneStatus"), "statusText").text, "Granted")
        verifyContinue(view, true)
        mouseClick(part(view, "continue"))

        mouseClick(part(view, "gotIt"))
        tryCompare(flow, "callObserverAcknowledged", true)
        mouseClick(part(view, "continue"))
        compare(flow.currentStep, "complete")
        compare(screensHost.calls, [], "nothing reported on the way")
    }

    function test_iCloudRow_data() {
        return [
            { tag: "available", answer: "available", ok: true },
            { tag: "no account", answer: "noAccount", ok: false },
            { tag: "restricted", answer: "restricted", ok: false },
            { tag: "temporarily unavailable", answer: "temporarilyUnavailable", ok: false },
            { tag: "undeterminable", answer: "couldNotDetermine", ok: false },
            { tag: "thrown error", answer: "the account service is gone", ok: false },
        ]
    }

    function test_iCloudRow(data) {
        const view = makeView("granted", "iCloudSync")
        const flow = view.flow
        // Start from the other answer, so every check is seen to change the row.
        screensHost.setAccountAnswer(data.ok ? "noAccount" : "available")
        flow.checkICloud()
        tryCompare(flow, "iCloudOK", !data.ok)
        screensHost.setAccountAnswer(data.answer)
        flow.checkICloud()
        tryCompare(flow, "iCloudOK", data.ok)

        const row = part(view, "iCloudStatus")
        compare(findChild(row, "statusText").text, data.ok ? "iCloud connected" : "Sign in to iCloud in Settings")
        verify(Qt.colorEqual(findChild(row, "dot").color, data.ok ? view.green : VondrelColors.tomato))
        const openSettings = part(view, "iCloudOpenSettings")
        compare(openSettings.visible, !data.ok)
        verifyContinue(view, data.ok)
        if (!data.ok) {
            mouseClick(openSettings)
            compare(screensHost.calls, ["openSystemSettings()"])
        }
    }

    function test_microphoneRow_data() {
        return [
            { tag: "not determined", status: "notDetermined", text: "Not yet granted", dot: "secondary",
              allow: true, openSettings: false },
            { tag: "granted", status: "granted", text: "Granted", dot: "green", allow: false, openSettings: false },
            { tag: "denied", status: "denied", text: "Denied \u2014 open Settings to allow", dot: "accent",
              allow: true, openSettings: true },
            { tag: "restricted", status: "restricted", text: "Restricted on this device", dot: "secondary",
              allow: true, openSettings: false },
        ]
    }

    function test_microphoneRow(data) {
        const view = makeView(data.status, "microphonePermission")
        const flow = view.flow
        compare(flow.microphoneStatus, "notDetermined")
        if (data.status !== "notDetermined") {
            mouseClick(part(view, "allowMicrophone"))
            tryCompare(flow, "microphoneStatus", data.status)
        }
        const row = part(view, "microphoneStatus")
        compare(findChild(row, "statusText").text, data.text)
        const dots = { secondary: view.theme.textSecondary, green: view.green, accent: VondrelColors.tomato }
        verify(Qt.colorEqual(findChild(row, "dot").color, dots[data.dot]), String(findChild(row, "dot").color))
        compare(part(view, "allowMicrophone").visible, data.allow)
        compare(part(view, "microphoneOpenSettings").visible, data.openSettings)
        verifyContinue(view, data.status === "granted")
        if (data.openSettings) {
            mouseClick(part(view, "microphoneOpenSettings"))
            compare(screensHost.calls, ["openSystemSettings()"])
        }
    }

    function test_gotItOnce() {
        const view = makeView("granted", "callObserverInfo")
        const flow = view.flow
        const gotIt = part(view, "gotIt")
        compare(part(view, "callExplanation").text,
                "Phone calls record locally on your device. The other party's voice is captured through your iPhone's microphone when you put the call on speakerphone \u2014 Vondrel never taps the phone line itself.")
        compare(gotIt.text, "Got it")
        verify(gotIt.enabled)
        compare(gotIt.faceOpacity, 1)
        verifyContinue(view, false)

        mouseClick(gotIt)
        tryCompare(flow, "callObserverAcknowledged", true)
        verify(screensHost.stubAcknowledged())
        compare(gotIt.text, "\u2713 Got it")
        verify(!gotIt.enabled)
        compare(gotIt.faceOpacity, 0.6)
        verifyContinue(view, true)
        compare(screensHost.calls, [])
    }

    function test_openVondrelFinishesOncePerTap() {
        const view = makeView("granted", "complete")
        const open = part(view, "openVondrel")
        verify(open.enabled)
        mouseClick(open)
        compare(screensHost.calls, ["finish()"])
        mouseClick(open)
        compare(screensHost.calls, ["finish()", "finish()"])
        // The screen stays and the flow with it: what follows is the embedder's.
        verify(view.visible)
        compare(view.flow.currentStep, "complete")
    }

    function test_colorsByScheme_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light, back: VondrelColors.paper, text: VondrelColors.ink,
              secondary: VondrelColors.inkSoft, hairline: VondrelColors.hairline },
            { tag: "dark", scheme: VondrelTheme.Dark, back: VondrelColors.nightPaper, text: VondrelColors.nightInk,
              secondary: VondrelColors.nightInkSoft, hairline: VondrelColors.nightHairline },
        ]
    }

    function test_colorsByScheme(data) {
        const view = makeView("granted", "microphonePermission", data.scheme)
        verify(Qt.colorEqual(view.color, data.back))
        verify(Qt.colorEqual(part(view, "stepTitle").color, data.text))
        verify(Qt.colorEqual(part(view, "stepSubtitle").color, data.secondary))
        verify(Qt.colorEqual(part(view, "mark:welcome").color, data.hairline))
        verify(Qt.colorEqual(part(view, "mark:microphonePermission").color, VondrelColors.tomato))
        const row = part(view, "microphoneStatus")
        verify(Qt.colorEqual(findChild(row, "dot").color, data.secondary))
        verify(Qt.colorEqual(findChild(row, "statusText").color, data.text))

        const image = grabImage(view)
        verify(PixelChecks.near(image.pixel(4, 4), data.back), "background " + image.pixel(4, 4))
        const allow = part(view, "allowMicrophone")
        const face = allow.mapToItem(view, 4, allow.height / 2)
        verify(PixelChecks.near(image.pixel(face.x, face.y), VondrelColors.tomato), "button face " + image.pixel(face.x, face.y))
    }

    function test_gallery_data() {
        const rows = []
        for (const scheme of [["light", VondrelTheme.Light], ["dark", VondrelTheme.Dark]]) {
            for (const step of steps)
                rows.push({ tag: step + " " + scheme[0], step: step, scheme: scheme[1], name: scheme[0] })
        }
        return rows
    }

    // On the phone's screen and in a 480-wide column.
    function test_gallery(data) {
        const view = makeView("denied", data.step, data.scheme)
        if (data.step === "microphonePermission") {
            mouseClick(part(view, "allowMicrophone"))
            tryCompare(view.flow, "microphoneStatus", "denied")
        }
        for (const [width, size] of [[390, "390x844"], [480, "480"]]) {
            view.width = width
            frames.rendered(view)
            verify(PixelChecks.near(grabImage(view).pixel(4, 4), view.theme.background), "drawn in the scheme")
            shots.save(view, "phone-onboarding-" + size + "-" + data.step + "-" + data.name)
        }
    }
}
