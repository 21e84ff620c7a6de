import QtQuick
import QtTest
import VondrelCore

// The first-run window's frame, footer and first four pages on a real flow.
TestCase {
    id: testCase
    name: "MacOnboardingView"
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

    function colorsMatch(a, b) {
        return Qt.colorEqual(a, b)
    }

    // The indicator, header, divider and footer on each step. Marks: a
    // number, or "check"; fills: "accent" or "card"; connectors: "accent"
    // (at half opacity) or "hairline".
    function test_frame_data() {
        return [
            { tag: "welcome", step: "welcome", fills: ["card", "card", "card"], marks: ["1", "2", "3"],
              connectors: ["hairline", "hairline"], label: 0, title: "Welcome to Vondrel",
              divider: 0, back: false, counter: "", primary: "Get Started" },
            { tag: "recordingMode", step: "recordingMode", fills: ["accent", "card", "card"], marks: ["1", "2", "3"],
              connectors: ["hairline", "hairline"], label: 1, title: "Recording Mode",
              divider: 1, back: true, counter: "1 of 3", primary: "Continue" },
            { tag: "storageLocation", step: "storageLocation", fills: ["accent", "accent", "card"],
              marks: ["check", "2", "3"], connectors: ["accent", "hairline"], label: 2, title: "Storage",
              divider: 1, back: true, counter: "2 of 3", primary: "Continue" },
            { tag: "calendarAccess", step: "calendarAccess", fills: ["accent", "accent", "accent"],
              marks: ["check", "check", "3"], connectors: ["accent", "accent"], label: 3, title: "Calendar",
              divider: 1, back: true, counter: "3 of 3", primary: "Continue" },
            { tag: "setup", step: "setup", fills: ["accent", "accent", "accent"], marks: ["check", "check", "check"],
              connectors: ["accent", "accent"], label: 0, title: "Setting up Vondrel",
              divider: 1, back: false, counter: "", primary: "Setting up…" },
        ]
    }

    function test_frame(data) {
        fixture.make()
        fixture.goTo(data.step)
        const fill = { accent: VondrelColors.lightAccent, card: VondrelColors.lightCard }
        const line = { accent: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.5), hairline: VondrelColors.hairline }
        for (let number = 1; number <= 3; ++number) {
            const dot = fixture.child("stepDot" + number)
            tryVerify(() => colorsMatch(dot.color, fill[data.fills[number - 1]]), 2000, "dot " + number + " fill")
            const mark = data.marks[number - 1]
            compare(fixture.child("stepCheck" + number).visible, mark === "check", "dot " + number + " check")
            const numberText = fixture.child("stepNumber" + number)
            compare(numberText.visible, mark !== "check", "dot " + number + " number")
            if (mark !== "check") {
                compare(numberText.text, mark)
                const ink = data.step === ["", "recordingMode", "storageLocation", "calendarAccess"][number]
                    ? VondrelColors.lightBackground : VondrelColors.lightTextTertiary
                tryVerify(() => colorsMatch(numberText.color, ink), 2000, "number " + number + " ink")
            }
            compare(fixture.child("stepLabel" + number).visible, data.label === number, "label " + number)
        }
        compare(findChild(fixture.view, "stepMarker4"), null, "the set-up step has no marker")
        compare(fixture.child("stepConnector3").visible, false, "no line after the last marker")
        for (let number = 1; number <= 2; ++number)
            verify(colorsMatch(fixture.child("stepConnector" + number).color, line[data.connectors[number - 1]]),
                   "connector " + number)
        if (data.label > 0)
            compare(fixture.child("stepLabel" + data.label).text, data.title)

        compare(fixture.child("stepTitle").text, data.title)
        compare(fixture.child("stepDivider").opacity, data.divider)
        compare(fixture.child("dividerSpace").height, 37, "the divider keeps its place")
        compare(fixture.child("dividerSpace").visible, true)

        compare(fixture.child("backButton").visible, data.back)
        compare(fixture.child("stepCounter").visible, data.counter !== "")
        if (data.counter !== "")
            compare(fixture.child("stepCounter").text, data.counter)
        const primary = fixture.child(data.step === "setup" ? "getStartedButton" : "continueButton")
        verify(primary.visible)
        compare(primary.text, data.primary)
        compare(fixture.child(data.step === "setup" ? "continueButton" : "getStartedButton").visible, false)
        compare(fixture.child("finishAnywayButton").visible, false)
    }

    // Back and Continue move one step; a step change hides the header and
    // page at once and brings them back; a reset to the first step too.
    function test_footerNavigatesAndTheEntranceReplays() {
        fixture.make()
        const title = fixture.child("stepTitle")
        const page = fixture.child("pageArea")
        tryCompare(title, "opacity", 1)
        tryCompare(page, "opacity", 1)

        mouseClick(fixture.child("continueButton"))
        compare(fixture.flow.currentStep, "recordingMode")
        compare(title.opacity, 0, "the new header starts hidden")
        compare(page.opacity, 0, "the new page starts hidden")
        tryCompare(title, "opacity", 1)
        tryCompare(page, "opacity", 1)
        verify(fixture.child("recordingModePage").visible)
        verify(!fixture.child("welcomePage").visible)

        mouseClick(fixture.child("backButton"))
        compare(fixture.flow.currentStep, "welcome")
        tryCompare(page, "opacity", 1)
        verify(fixture.child("welcomePage").visible)

        fixture.goTo("calendarAccess")
        mouseClick(fixture.child("continueButton"))
        compare(fixture.flow.currentStep, "setup", "Continue leaves the calendar step without access")
        compare(fixture.flow.calendarAuthorized, false)

        fixture.flow.reset()
        compare(title.opacity, 0)
        tryCompare(title, "opacity", 1)
        compare(fixture.child("stepDivider").opacity, 0)
        verify(fixture.child("welcomePage").visible)
    }

    function test_recordingModeCardsSelectAndTheChoiceSurvivesGoingBack() {
        fixture.make()
        fixture.goTo("recordingMode")
        const save = fixture.child("recordingModeCard_saveRecording")
        const only = fixture.child("recordingModeCard_transcribeOnly")
        const note = fixture.child("legalNote")
        const details = card => findChild(card, "modeDetails")
        verify(save.isSelected)
        verify(details(save).visible)
        verify(!details(only).visible)
        verify(note.text.startsWith("Audio files are discoverable"), note.text)
        // Float WAV runs to about a gigabyte an hour.
        compare(findChild(save, "storageEstimate").text, "Audio (.wav) + transcript (.txt) \u2014 ~1 GB per hour")
        compare(findChild(only, "storageEstimate").text, "Transcript only (.txt) \u2014 ~50 KB per hour")

        mouseClick(only)
        compare(fixture.flow.selectedRecordingMode, "transcribeOnly")
        verify(only.isSelected)
        verify(!save.isSelected)
        verify(note.text.startsWith("No audio is retained after processing."), note.text)
        tryVerify(() => !details(save).visible)
        tryVerify(() => details(only).visible)

        mouseClick(only)
        compare(fixture.flow.selectedRecordingMode, "transcribeOnly", "the selected card stays selected")

        mouseClick(fixture.child("backButton"))
        fixture.goTo("recordingMode")
        verify(only.isSelected, "the choice survives going back")
        verify(note.text.startsWith("No audio is retained"))
    }

    // A card under the pointer: an unselected one lightens, a selected one
    // keeps its fill; leaving restores the resting fill.
    function test_hover_data() {
        return [
            { tag: "recording mode", step: "recordingMode", selected: "recordingModeCard_saveRecording",
              other: "recordingModeCard_transcribeOnly" },
            { tag: "storage", step: "storageLocation", selected: "storageOption_default", other: "storageOption_custom" },
        ]
    }

    function test_hover(data) {
        fixture.make()
        fixture.goTo(data.step)
        const selectedFace = findChild(fixture.child(data.selected), "cardFace")
        const otherFace = findChild(fixture.child(data.other), "cardFace")
        const chosen = VondrelColors.withOpacity(VondrelColors.lightAccent, 0.08)
        mouseMove(fixture.child(data.other))
        tryVerify(() => colorsMatch(otherFace.color, VondrelColors.lightSurfaceAlt), 2000, "hovered")
        mouseMove(fixture.child(data.selected))
        tryVerify(() => colorsMatch(otherFace.color, VondrelColors.lightSurface), 2000, "left")
        tryVerify(() => colorsMatch(selectedFace.color, chosen), 2000, "the selected card keeps its fill")
    }

    // What the user sees of a folder: the home folder as "~" only as its start.
    function shown(path) {
        const home = onboardingHost.homePath()
        return path === home || path.startsWith(home + "/") ? "~" + path.slice(home.length) : path
    }

    function test_storageChoosesAFolderAndRefusesOneItCannotUse() {
        fixture.make()
        fixture.goTo("storageLocation")
        const flow = fixture.flow
        const documents = fixture.child("storageOption_default")
        const custom = fixture.child("storageOption_custom")
        const subtitle = option => findChild(option, "optionSubtitle").text
        const refusal = fixture.child("storageRefusal")
        verify(documents.isSelected)
        verify(!custom.isSelected)
        compare(fixture.child("storageNote").text, "Audio files are stored as WAV. A 1-hour meeting is about 1 GB.")
        compare(subtitle(custom), "Choose a folder…")
        compare(subtitle(documents), shown(flow.defaultStoragePath), "the real default folder")

        const picked = onboardingHost.scratchFolder() + "/Meetings"
        fixture.chooser.answers = ["file://" + picked]
        mouseClick(custom)
        compare(fixture.chooser.asked, [["Choose where Vondrel saves recordings", "Select Folder"]])
        compare(flow.selectedStoragePath, picked)
        verify(custom.isSelected)
        verify(!documents.isSelected)
        compare(subtitle(custom), shown(picked))
        verify(!refusal.visible)

        fixture.chooser.answers = [""]
        mouseClick(custom)
        compare(flow.selectedStoragePath, picked, "cancelling changes nothing")
        verify(custom.isSelected)

        const file = onboardingHost.scratchFolder() + "/notes.txt"
        verify(onboardingHost.makeFile(file))
        fixture.chooser.answers = ["file://" + file + "/Recordings"]
        mouseClick(custom)
        compare(flow.selectedStoragePath, picked, "the previous choice stays")
        verify(refusal.visible)
        verify(refusal.text.startsWith("Vondrel can't save recordings in this folder: "), refusal.text)

        fixture.chooser.answers = ["file://" + flow.defaultStoragePath]
        mouseClick(custom)
        verify(documents.isSelected, "picking the default folder itself selects Documents")
        compare(subtitle(custom), "Choose a folder…")
        verify(!refusal.visible)

        fixture.chooser.answers = ["file://" + picked]
        mouseClick(custom)
        verify(custom.isSelected)
        mouseClick(documents)
        verify(documents.isSelected)
        compare(flow.selectedStoragePath, flow.defaultStoragePath)
        compare(subtitle(custom), "Choose a folder…", "the custom folder is forgotten")
    }

    // `refresh`: the shell's start-up check of access granted earlier;
    // then a press of Connect Calendar per entry of `requests`, the count of
    // access requests the resolver has been asked after it.
    function test_calendar_data() {
        return [
            { tag: "granted earlier", status: "granted", grants: true, refresh: true, requests: [], connected: true },
            { tag: "granted at the prompt", status: "notDetermined", grants: true, refresh: false, requests: [1], connected: true },
            { tag: "refused at the prompt", status: "notDetermined", grants: false, refresh: false, requests: [1, 1], connected: false },
            { tag: "denied earlier", status: "denied", grants: true, refresh: false, requests: [0, 0], connected: false },
            { tag: "restricted", status: "restricted", grants: true, refresh: false, requests: [0], connected: false },
        ]
    }

    function test_calendar(data) {
        fixture.make({}, data.status, data.grants)
        fixture.goTo("calendarAccess")
        const button = fixture.child("connectCalendarButton")
        const badge = fixture.child("calendarConnectedBadge")
        let queries = 0
        if (data.refresh) {
            fixture.flow.refreshCalendarStatus()
            ++queries
            tryCompare(fixture.flow, "calendarAuthorized", true)
        }
        for (const requests of data.requests) {
            mouseClick(button)
            // Each press asks the status first, then perhaps for access.
            ++queries
            tryVerify(() => onboardingHost.calendarQueries() === queries)
            tryVerify(() => onboardingHost.calendarRequests() === requests)
            tryCompare(fixture.flow, "calendarAuthorized", data.connected)
        }
        compare(onboardingHost.calendarRequests(), data.requests.length > 0 ? data.requests[data.requests.length - 1] : 0)
        compare(badge.visible, data.connected)
        compare(button.visible, !data.connected)
        compare(fixture.child("calendarSkipNote").visible, !data.connected)
    }

    // Where calendars come from shows before and after connecting; once
    // connected, the page says how many it found, and "Calendar connected"
    // only when it found one.
    function test_calendarFolderAndCount_data() {
        return [
            { tag: "not connected", status: "notDetermined", grants: false, count: 2, badge: null, found: null },
            { tag: "none found", status: "granted", grants: true, count: 0, badge: "No calendars found yet",
              found: "Put your .ics files in ~/.local/share/Vondrel/Calendars; Vondrel reads them afresh every minute." },
            { tag: "one", status: "granted", grants: true, count: 1, badge: "Calendar connected", found: "1 calendar found." },
            { tag: "two", status: "notDetermined", grants: true, count: 2, badge: "Calendar connected", found: "2 calendars found." },
        ]
    }

    function test_calendarFolderAndCount(data) {
        fixture.make({}, data.status, data.grants)
        onboardingHost.giveCalendars(fixture.flow, data.count)
        fixture.goTo("calendarAccess")
        compare(fixture.child("calendarsFolderNote").text,
                "Calendars are .ics files in ~/.local/share/Vondrel/Calendars, one file (or folder of event files) per calendar.")
        verify(fixture.child("calendarsFolderNote").visible)
        if (data.status === "granted")
            fixture.flow.refreshCalendarStatus()
        else
            mouseClick(fixture.child("connectCalendarButton"))
        tryCompare(fixture.flow, "calendarAuthorized", data.badge !== null)
        const foundNote = fixture.child("calendarsFoundNote")
        if (data.badge === null) {
            tryVerify(() => onboardingHost.calendarRequests() === 1)
            compare(fixture.flow.calendarsFound, -1, "nothing is counted without access")
            verify(!fixture.child("calendarConnectedBadge").visible)
            verify(!foundNote.visible)
            return
        }
        tryCompare(fixture.flow, "calendarsFound", data.count)
        compare(fixture.child("calendarBadgeText").text, data.badge)
        verify(foundNote.visible)
        compare(foundNote.text, data.found)
        frames.rendered(fixture.view)
        verify(foundNote.y + foundNote.height <= fixture.child("pageArea").contentHeight + 0.5, "the note is on the page")
    }
}
