import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The calendar card on the program's state over generated .ics calendars
// read by the program's calendar source, which asks for consent: the ask and
// pick phases, what each control stores, and what closing does in each.
TestCase {
    id: testCase
    name: "CalendarCard"
    when: windowShown
    visible: true
    width: 640
    height: 420

    // A calendar's id is its file's name. The source sorts them by title;
    // "home.ics" has no colour line.
    readonly property var threeCalendars: [
        { id: "work", title: "Work", color: "#1BADF8", events: [{ uid: "planning", title: "Planning", startIn: 3600 }, { uid: "retro", title: "Retro", startIn: 7200 }] },
        { id: "home", title: "Home", color: "", events: [] },
        { id: "team", title: "Team", color: "#zz", events: [] },
    ]
    readonly property var allIDs: ["home.ics", "team.ics", "work.ics"]

    Component {
        id: hostComponent
        Rectangle {
            id: host
            property bool dark: false
            readonly property VondrelTheme theme: VondrelTheme { scheme: host.dark ? VondrelTheme.Dark : VondrelTheme.Light }
            readonly property MainWindowState windowState: MainWindowState {}
            readonly property CalendarCard card: card
            width: 600
            height: card.height + 40
            color: theme.background

            CalendarCard {
                id: card
                x: 20
                y: 20
                width: 560
                theme: host.theme
                windowState: host.windowState
            }
        }
    }

    function init() {
        failOnWarning(/.*/)
        keyCards.resetCalendar()
        calendarFiles.reset()
    }

    function cleanup() {
        keyCards.resetCalendar()
        calendarFiles.reset()
    }

    // The card in the ask phase after a launch that never asked before.
    function askingCard(calendars, properties) {
        for (const calendar of calendars)
            calendarFiles.writeCalendar(calendar.id, calendar.title, calendar.color, calendar.events)
        verify(keyCards.launchCalendar())
        compare(AppState.calendar.calendarBannerPhase, "ask")
        const host = createTemporaryObject(hostComponent, testCase, properties || {})
        verify(host !== null)
        frames.rendered(host)
        return host.card
    }

    function pickingCard(calendars, properties) {
        const card = askingCard(calendars, properties)
        mouseClick(part(card, "calendarAllowButton"))
        tryCompare(AppState.calendar, "calendarBannerPhase", "pick")
        tryVerify(() => fullyGrown(card))
        return card
    }

    function part(card, name) {
        const found = findChild(card, name)
        verify(found !== null, name)
        return found
    }

    function rows(card) {
        const found = []
        const walk = (node) => {
            for (let i = 0; i < node.children.length; ++i) {
                const child = node.children[i]
                if (child.objectName === "calendarRow")
                    found.push(child)
                walk(child)
            }
        }
        walk(card)
        return found
    }

    // The card's height once its growth has ended.
    function fullHeight(card) {
        return part(card, "calendarCardContent").implicitHeight + 32
    }

    // Grown into the pick phase: the footer's Done sits inside the card's padding.
    function fullyGrown(card) {
        const done = part(card, "calendarDoneButton")
        return done.visible && card.height === fullHeight(card)
            && Math.abs(done.mapToItem(card, 0, done.height).y + 16 - card.height) < 0.5
    }

    function checks(card) {
        return rows(card).map(row => findChild(row, "calendarCheck").name === "checkmark.circle.fill")
    }

    function test_askThenAllowListsEveryCalendarEnabled() {
        const card = askingCard(threeCalendars)
        compare(part(card, "calendarCardTitle").text, "Connect your calendar")
        compare(part(card, "calendarCardSubtitle").text, "See upcoming meetings and auto-title recordings")
        compare(card.Accessible.name, "Connect your calendar")
        verify(part(card, "calendarAllowButton").visible)
        verify(!part(card, "calendarToggleAllButton").visible)
        verify(!part(card, "calendarDoneButton").visible)
        const askHeight = card.height

        mouseClick(part(card, "calendarAllowButton"))
        tryCompare(AppState.calendar, "calendarBannerPhase", "pick")
        verify(AppState.calendar.calendarAuthorized)
        compare(part(card, "calendarCardTitle").text, "Choose calendars")
        compare(part(card, "calendarCardSubtitle").text, "Select which calendars Vondrel should show")
        verify(!part(card, "calendarAllowButton").visible)
        verify(part(card, "calendarDoneButton").visible)
        compare(part(card, "calendarToggleAllButton").text, "Deselect All")
        compare(rows(card).map(row => row.Accessible.name), ["Home", "Team", "Work"])
        compare(checks(card), [true, true, true])
        // Symbols keep their size: 14-point marks beside 8-point dots.
        compare(findChild(rows(card)[0], "calendarCheck").width, 14)
        compare(findChild(rows(card)[0], "calendarDot").width, 8)
        compare(keyCards.storedCalendarIDs(), allIDs)
        compare(AppState.calendar.upcomingEvents.count, 0, "granting alone fetches nothing")
        // The card grows into the pick phase rather than jumping.
        tryVerify(() => card.height > askHeight && card.height < fullHeight(card) - 20, 5000, "passes between the two heights")
        tryVerify(() => fullyGrown(card))
        verify(card.height > askHeight + 100)
    }

    // The source's grey for a calendar without a colour (or an unusable
    // one); the lenient parser's black for colour text without hexadecimal
    // digits, which the source never writes.
    function test_dotColours() {
        const card = pickingCard(threeCalendars)
        const dots = () => rows(card).map(row => findChild(row, "calendarDot").color)
        const fromSource = dots()
        verify(Qt.colorEqual(fromSource[0], "#888888"), fromSource[0])
        verify(Qt.colorEqual(fromSource[1], "#888888"), fromSource[1])
        verify(Qt.colorEqual(fromSource[2], "#1badf8"), fromSource[2])
        keyCards.listCalendars([{ id: "odd", title: "Odd", color: "#zz" }, { id: "short", title: "Short", color: "#fa3" }])
        const listed = dots()
        verify(Qt.colorEqual(listed[0], "black"), listed[0])
        verify(Qt.colorEqual(listed[1], "#000fa3"), "a number, not CSS shorthand: " + listed[1])
    }

    // Each step's control, then what is stored (null: the key is absent),
    // the check marks and the header's offer.
    function test_choicesAreStored() {
        const card = pickingCard(threeCalendars)
        const toggleAll = part(card, "calendarToggleAllButton")
        const steps = [
            { name: "Deselect All keeps the key with no ids", click: () => toggleAll,
              stored: [], checks: [false, false, false], offer: "Select All" },
            { name: "Select All stores every listed id", click: () => toggleAll,
              stored: allIDs, checks: [true, true, true], offer: "Deselect All" },
            { name: "one calendar off", click: () => rows(card)[1],
              stored: ["home.ics", "work.ics"], checks: [true, false, true], offer: "Select All" },
            { name: "and on again", click: () => rows(card)[1],
              stored: allIDs, checks: [true, true, true], offer: "Deselect All" },
            { name: "from none, one calendar off stores the others", before: () => keyCards.setCalendarChoice(null),
              click: () => rows(card)[2], stored: ["home.ics", "team.ics"], checks: [true, true, false], offer: "Select All" },
        ]
        for (const step of steps) {
            if (step.before)
                step.before()
            mouseClick(step.click())
            compare(keyCards.storedCalendarIDs(), step.stored, step.name)
            compare(checks(card), step.checks, step.name)
            compare(toggleAll.text, step.offer, step.name)
        }
        compare(AppState.calendar.calendarBannerPhase, "pick", "the card stays")
    }

    // A stored id of a calendar that is gone does not stand in for an unchecked one.
    function test_staleStoredIdOffersSelectAll() {
        const card = pickingCard(threeCalendars)
        keyCards.setCalendarChoice(["home.ics", "team.ics", "gone.ics"])
        compare(checks(card), [true, true, false])
        compare(part(card, "calendarToggleAllButton").text, "Select All")
        mouseClick(part(card, "calendarToggleAllButton"))
        compare(keyCards.storedCalendarIDs(), allIDs)
        compare(checks(card), [true, true, true])
    }

    function test_finishingThePickFillsTheUpcomingMeetings_data() {
        return [{ tag: "Done", control: "calendarDoneButton" }, { tag: "close", control: "calendarCloseButton" }]
    }
    function test_finishingThePickFillsTheUpcomingMeetings(data) {
        const card = pickingCard(threeCalendars)
        compare(AppState.calendar.upcomingEvents.count, 0)
        mouseClick(part(card, data.control))
        tryCompare(AppState.calendar, "calendarBannerPhase", "")
        tryCompare(AppState.calendar.upcomingEvents, "count", 2)
        compare(keyCards.storedCalendarIDs(), allIDs)
    }

    // Closed while asking, the card goes for good: nothing is granted, and
    // the next launch does not ask again.
    function test_closeWhileAskingIsRememberedAcrossStarts() {
        const card = askingCard(threeCalendars)
        const close = part(card, "calendarCloseButton")
        compare(close.Accessible.name, "Close")
        mouseClick(close)
        tryCompare(AppState.calendar, "calendarBannerPhase", "")
        verify(!AppState.calendar.calendarAuthorized)
        compare(AppState.calendar.availableCalendars.count, 0)
        compare(keyCards.storedCalendarIDs(), null)
        compare(AppState.calendar.upcomingEvents.count, 0)
        compare(keyCards.phaseAfterRestart(), "")
        verify(keyCards.launchCalendar())
        compare(AppState.calendar.calendarBannerPhase, "")
    }

    // Until then every launch that finds access unasked asks.
    function test_aCardNotClosedComesBackAtTheNextStart() {
        askingCard(threeCalendars)
        compare(keyCards.phaseAfterRestart(), "ask")
    }

    function test_noCalendars() {
        const card = pickingCard([])
        compare(rows(card).length, 0)
        compare(keyCards.storedCalendarIDs(), [])
        compare(part(card, "calendarToggleAllButton").text, "Deselect All")
        mouseClick(part(card, "calendarDoneButton"))
        tryCompare(AppState.calendar, "calendarBannerPhase", "")
    }

    // The filled buttons' label follows the zoom; the symbols do not.
    function test_zoomScalesTheLabels() {
        const card = askingCard(threeCalendars)
        const allow = part(card, "calendarAllowButton")
        const label = findChild(allow, "smallButtonLabel")
        compare(VondrelFonts.designSize(label.font), 12)
        card.windowState.zoomLevel = 1.5
        compare(VondrelFonts.designSize(label.font), 18)
        compare(VondrelFonts.designSize(part(card, "calendarCardTitle").font), 19.5)
        compare(allow.height, label.implicitHeight + 12)
        compare(part(card, "calendarCloseButton").width, 24)
    }

    function test_gallery_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_gallery(data) {
        const asking = askingCard(threeCalendars, { dark: data.dark })
        verify(gallery.save(asking.parent, "calendar-card-ask-" + data.tag))
        mouseClick(part(asking, "calendarAllowButton"))
        tryCompare(AppState.calendar, "calendarBannerPhase", "pick")
        tryVerify(() => fullyGrown(asking))
        mouseClick(rows(asking)[1])
        tryVerify(() => !checks(asking)[1])
        frames.rendered(asking)
        verify(gallery.save(asking.parent, "calendar-card-pick-" + data.tag))
    }
}
