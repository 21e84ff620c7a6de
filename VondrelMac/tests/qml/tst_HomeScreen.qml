import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The home screen on the program's state: which elements show, in which
// order, for the state's conditions; the brief and its placeholder; the
// greeting and date from the pinned clock; the loading line during a held
// library load; and the empty library's buttons and zoomed texts.
TestCase {
    id: testCase
    name: "HomeScreen"
    when: windowShown
    visible: true
    width: 760
    height: 900

    Component {
        id: homeComponent
        Rectangle {
            id: page
            property alias home: screen
            property alias windowState: state
            property alias theme: palette
            width: testCase.width
            height: testCase.height
            color: palette.background

            MainWindowState { id: state }
            VondrelTheme { id: palette }
            HomeScreen {
                id: screen
                anchors.fill: parent
                windowState: state
                theme: palette
            }
        }
    }

    Component {
        id: headerComponent
        HomeGreetingHeader {
            windowState: MainWindowState {}
            theme: VondrelTheme {}
        }
    }

    function init() {
        failOnWarning(/.*/)
        AppState.ai.showAPIKeyBanner = false
    }

    function cleanup() {
        homes.reset()
        recorders.showIdle()
        recorders.setUpcomingMeetings([], [])
        recordings.reset()
        clocks.unpin()
        AppState.ai.showAPIKeyBanner = false
        AppState.settings.userName = ""
        AppState.sheets.alertMessage = ""
    }

    function makePage() {
        const page = createTemporaryObject(homeComponent, testCase)
        verify(page)
        return page
    }

    function part(page, name) {
        const found = findChild(page, name)
        verify(found, name)
        return found
    }

    // Waits until a brief slot has moved in all the way: its content and
    // the 20 points below it.
    function settle(reveal) {
        tryVerify(() => reveal.children.length > 0 && reveal.children[0].height > 20
                  && reveal.height === reveal.children[0].height && reveal.children[0].y === 0)
    }

    // The elements the column shows now, top to bottom: the brief's two
    // slots count while they are shown (they ease out), the list while it
    // has rows.
    function shownElements(page) {
        const column = part(page, "homeElements")
        const names = []
        for (let i = 0; i < column.children.length; ++i) {
            const child = column.children[i]
            if (child.objectName === "")
                continue
            const shown = child.shown !== undefined ? child.shown
                : child.objectName === "recordingsList" ? child.count > 0 : child.visible
            if (shown)
                names.push(child.objectName)
        }
        return names
    }

    function test_elements_data() {
        const later = new Date(2026, 2, 5, 15, 0)
        return [
            { tag: "nothing: the empty library", world: {},
              shown: ["homeGreetingHeader", "emptyLibrarySlot"] },
            { tag: "the key card before the calendar card", world: { keyBanner: true, phase: "ask" },
              shown: ["homeGreetingHeader", "homeApiKeySlot", "homeCalendarSlot", "emptyLibrarySlot"] },
            { tag: "the calendar card while picking", world: { phase: "pick", recording: "Weekly sync" },
              shown: ["homeGreetingHeader", "homeCalendarSlot", "recordingsList"] },
            { tag: "upcoming meetings", world: { meetings: ["Design review"], recording: "Weekly sync" },
              shown: ["homeGreetingHeader", "homeUpcomingSlot", "recordingsList"] },
            { tag: "while recording: no meetings, the line above the list",
              world: { meetings: ["Design review"], recording: "Weekly sync", isRecording: true },
              shown: ["homeGreetingHeader", "homeRecordingLine", "recordingsList"] },
            { tag: "a brief being made: the placeholder", world: { generating: true },
              shown: ["homeGreetingHeader", "homeBriefPlaceholder", "emptyLibrarySlot"] },
            { tag: "a brief, still generating: the card alone", world: { brief: "Design review", generating: true },
              shown: ["homeGreetingHeader", "homeBriefCard", "emptyLibrarySlot"] },
            { tag: "a filter that admits nothing beside other recordings",
              world: { recording: "Weekly sync", filter: "memos" },
              shown: ["homeGreetingHeader", "emptyLibrarySlot"] },
            { tag: "everything at once",
              world: { keyBanner: true, phase: "pick", meetings: ["Design review"], brief: "Design review",
                       recording: "Weekly sync" },
              shown: ["homeGreetingHeader", "homeApiKeySlot", "homeCalendarSlot", "homeUpcomingSlot",
                      "homeBriefCard", "recordingsList"] },
        ].map(row => Object.assign(row, { later: later }))
    }

    function test_elements(data) {
        const world = data.world
        AppState.ai.showAPIKeyBanner = world.keyBanner === true
        homes.setCalendarBannerPhase(world.phase || "")
        const meetings = world.meetings || []
        recorders.setUpcomingMeetings(meetings, meetings.map(() => data.later))
        if (world.recording)
            recordings.addRecording(world.recording, false)
        if (world.isRecording)
            recorders.showRecording(false, 5, [])
        if (world.brief)
            windowStates.showBrief(world.brief)
        homes.setGeneratingBrief(world.generating === true)
        const page = makePage()
        page.windowState.sidebarFilter = world.filter || "all"
        compare(shownElements(page), data.shown)
        // The slots hold the other views under their agreed names.
        for (const [slot, view] of [["homeApiKeySlot", "apiKeyCard"], ["homeCalendarSlot", "calendarCard"],
                                    ["homeUpcomingSlot", "upcomingMeetings"], ["emptyLibrarySlot", "emptyLibrary"]])
            compare(findChild(part(page, slot), view) !== null, data.shown.indexOf(slot) >= 0, view)
        if (world.brief)
            compare(part(page, "homeBriefView").isGenerating, world.generating === true)
        // Shown elements take room; hidden ones none.
        frames.rendered(page)
        for (const name of data.shown)
            verify(part(page, name).height > 0, name)
    }

    function test_briefAndPlaceholderTakeTurnsAndDismissEmptiesTheBrief() {
        const page = makePage()
        const card = part(page, "homeBriefCard")
        const placeholder = part(page, "homeBriefPlaceholder")
        const both = () => [card.shown, placeholder.shown]
        compare(both(), [false, false])
        homes.setGeneratingBrief(true)
        compare(both(), [false, true])
        settle(placeholder)
        windowStates.showBrief("Design review")
        compare(both(), [true, false], "the card replaces the placeholder")
        tryCompare(placeholder, "visible", false)
        compare(part(page, "homeBriefView").brief.meetingTitle, "Design review")
        homes.setGeneratingBrief(false)
        settle(card)
        mouseClick(part(part(page, "homeBriefView"), "closeButton"))
        verify(!AppState.calendar.hasActiveBrief, "dismissing empties the calendar's brief")
        compare(both(), [false, false])
        tryCompare(card, "visible", false)
    }

    function test_greeting_data() {
        return [
            { tag: "4:59", hour: 4, minute: 59, greeting: "Up late," },
            { tag: "5:00", hour: 5, minute: 0, greeting: "Good morning," },
            { tag: "11:59", hour: 11, minute: 59, greeting: "Good morning," },
            { tag: "12:00", hour: 12, minute: 0, greeting: "Good afternoon," },
            { tag: "16:59", hour: 16, minute: 59, greeting: "Good afternoon," },
            { tag: "17:00", hour: 17, minute: 0, greeting: "Good evening," },
            { tag: "20:59", hour: 20, minute: 59, greeting: "Good evening," },
            { tag: "21:00", hour: 21, minute: 0, greeting: "Up late," },
        ]
    }

    function test_greeting(data) {
        clocks.pinLocal(2026, 3, 5, data.hour, data.minute)
        const header = createTemporaryObject(headerComponent, testCase)
        compare(part(header, "greetingLine").text, data.greeting)
        compare(part(part(header, "homeDate"), "caption").text, "MARCH 5, 2026")
    }

    function test_name_data() {
        return [
            { tag: "a name", name: "Ana", shown: "Ana" },
            { tag: "empty: there", name: "", shown: "there" },
            { tag: "blanks are kept", name: "   ", shown: "   " },
        ]
    }

    function test_name(data) {
        AppState.settings.userName = data.name
        const header = createTemporaryObject(headerComponent, testCase)
        compare(part(header, "nameText").text, data.shown)
        compare(part(header, "fullStop").text, ".")
    }

    function test_dateLineFollowsTheDayOfThePinnedClock() {
        for (const [day, expected] of [[[2026, 12, 31, 23, 59], "DECEMBER 31, 2026"], [[2027, 1, 1, 0, 0], "JANUARY 1, 2027"]]) {
            clocks.pinLocal(...day)
            const header = createTemporaryObject(headerComponent, testCase)
            compare(part(part(header, "homeDate"), "caption").text, expected)
        }
    }

    function test_greetingAndDateFollowTheClockOnTheMinuteTick() {
        clocks.pinLocal(2026, 12, 31, 20, 59)
        const header = createTemporaryObject(headerComponent, testCase)
        compare(part(header, "greetingLine").text, "Good evening,")
        compare(part(part(header, "homeDate"), "caption").text, "DECEMBER 31, 2026")
        clocks.pinLocal(2027, 1, 1, 0, 0)
        AppState.minuteTick()
        compare(part(header, "greetingLine").text, "Up late,")
        compare(part(part(header, "homeDate"), "caption").text, "JANUARY 1, 2027")
    }

    function test_aLibraryLoadShowsTheLoadingLineInsteadOfTheEmptyLibrary() {
        const page = makePage()
        const line = part(page, "homeLoadingLine")
        const empty = part(page, "emptyLibrarySlot")
        verify(empty.shown && !line.visible)
        homes.startHeldLibraryLoad()
        verify(AppState.library.isLoadingLibrary)
        verify(line.visible)
        compare(line.text, "Loading your library\u2026")
        verify(!empty.shown, "no Record or Import while the file is read")
        homes.releaseLibraryLoad()
        tryCompare(AppState.library, "isLoadingLibrary", false)
        verify(empty.shown && !line.visible)
    }

    function test_emptyLibraryTextsFollowTheZoom() {
        const page = makePage()
        const empty = part(page, "emptyLibrary")
        for (const [zoom, heading, sentence, key] of [[1, 22, 13, 11], [1.5, 33, 19.5, 16.5]]) {
            page.home.VondrelZoom.factor = zoom
            fuzzyCompare(VondrelFonts.designSize(part(empty, "emptyLibraryHeading").font), heading, 1e-9)
            fuzzyCompare(VondrelFonts.designSize(part(empty, "emptyLibrarySentence").font), sentence, 1e-9)
            fuzzyCompare(VondrelFonts.designSize(empty.keyFont), key, 1e-9)
            // The shortcut's run is set at the key's size in the sentence itself.
            const text = part(empty, "emptyLibrarySentence").text
            verify(text.indexOf("font-size:" + empty.keyFont.pointSize + "pt\">Ctrl+R</span>") >= 0, text)
        }
    }

    function test_emptyLibraryImportCancelledChangesNothing() {
        recordings.addRecording("Weekly sync", false)
        const page = makePage()
        page.windowState.sidebarFilter = "memos"
        const before = AppState.library.allRecordings.count
        mouseClick(part(part(page, "emptyLibrary"), "emptyImportButton"))
        tryVerify(() => homes.openRequests().length === 1)
        compare(homes.openRequests(), ["Import Audio Recordings\nChoose audio files to transcribe and summarize"])
        verify(homes.lastOpenTookSeveralFiles(), "the chooser takes several files at once")
        compare(AppState.library.allRecordings.count, before)
        compare(AppState.sheets.alertMessage, "")
        verify(part(page, "emptyLibrarySlot").shown)
    }

    function test_emptyLibraryRecordStartsAndStopsARecordingTheFilterHides() {
        if (!soundServer.takeSoundServer())
            skip("no test sound server (tools/test starts one)")
        AppState.onboarding.finishOnboarding()
        AppState.recording.captureMode = "mic"
        const page = makePage()
        // A microphone recording is a memo: the calls filter hides it.
        page.windowState.sidebarFilter = "calls"
        mouseClick(part(part(page, "emptyLibrary"), "emptyRecordButton"))
        tryCompare(AppState.recording, "isRecording", true, 15000, AppState.sheets.alertMessage)
        const id = AppState.library.activeRecordingID
        verify(AppState.library.hasRecording(id))
        verify(part(page, "emptyLibrarySlot").shown, "the filter hides the recording")
        mouseClick(part(part(page, "emptyLibrary"), "emptyRecordButton"))
        tryCompare(AppState.recording, "isRecording", false, 15000)
        tryVerify(() => AppState.library.canDeleteRecording(id), 30000, "processed")
        verify(AppState.library.deleteRecording(id))
        soundServer.releaseSoundServer()
        AppState.onboarding.resetOnboarding()
    }

    function test_gallery_data() {
        return [{ tag: "light", scheme: VondrelTheme.Light }, { tag: "dark", scheme: VondrelTheme.Dark }]
    }

    function test_gallery(data) {
        clocks.pinLocal(2026, 3, 5, 9, 30)
        AppState.settings.userName = "Dana"
        let page = makePage()
        page.theme.scheme = data.scheme
        frames.rendered(page)
        verify(gallery.save(page, "home-empty-library-" + data.tag))

        homes.startHeldLibraryLoad()
        frames.rendered(page)
        verify(gallery.save(page, "home-loading-line-" + data.tag))
        homes.releaseLibraryLoad()
        tryCompare(AppState.library, "isLoadingLibrary", false)

        recordings.addRecording("Weekly sync", false)
        recorders.showRecording(false, 5, [])
        homes.setGeneratingBrief(true)
        settle(part(page, "homeBriefPlaceholder"))
        frames.rendered(page)
        verify(gallery.save(page, "home-brief-placeholder-recording-line-" + data.tag))
        recorders.showIdle()
        homes.setGeneratingBrief(false)

        // The set-up cards above the next meetings, as a new user meets them.
        AppState.ai.showAPIKeyBanner = true
        upcoming.listEvents([
            { id: "work.ics/design", title: "Design review", startIn: 240, emails: ["ana@example.com", "bo@example.com"], url: "https://example.com/m" },
            { id: "work.ics/sync", title: "Weekly sync", startIn: 3600 },
            { id: "work.ics/offsite", title: "Offsite", startIn: 0, allDay: true },
        ])
        AppState.calendar.toggleAutoRecord("work.ics/sync")
        homes.setCalendarBannerPhase("ask")
        page = makePage()
        page.theme.scheme = data.scheme
        frames.rendered(page)
        verify(gallery.save(page, "home-cards-ask-" + data.tag))
        keyCards.listCalendars([{ id: "work.ics", title: "Work", color: "#1BADF8" }, { id: "home.ics", title: "Home", color: "#3DBA8F" }])
        homes.setCalendarBannerPhase("pick")
        tryVerify(() => findChild(page, "calendarDoneButton") !== null && findChild(page, "calendarDoneButton").visible)
        // The card grown to its new content.
        const card = findChild(page, "calendarCard")
        tryVerify(() => card.height === findChild(card, "calendarCardContent").implicitHeight + 32, 3000, "the card grown")
        frames.rendered(page)
        verify(gallery.save(page, "home-cards-pick-" + data.tag))
        AppState.ai.showAPIKeyBanner = false
        homes.setCalendarBannerPhase("")
        keyCards.resetCalendar()
        upcoming.reset()
    }
}
