import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// A new user's home screen in the main window, on a generated .ics calendar
// read with consent, the test sound server's sine microphone and fake
// engines: the calendar is connected from its card, a meeting is armed and
// another recorded from its row, the sidebar's filters pick the cards of a
// seeded library, and a card is renamed and deleted through its menu, both
// kept in the library file a restart reads.
TestCase {
    id: testCase
    name: "HomeEndToEnd"
    when: windowShown

    property ApplicationWindow window: null

    function init() {
        // Offscreen windows cannot pass size limits on; anything else fails.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
    }

    function cleanup() {
        soundServer.releaseSoundServer()
        if (window)
            frames.dispose(window)
        window = null
        upcoming.reset()
        calendarFiles.reset()
    }

    function layout() {
        return findChild(window.contentView, "mainLayout")
    }

    function part(name) {
        const found = findChild(layout(), name)
        verify(found, name)
        return found
    }

    // The shown items named `name` below `item`, in order.
    function shown(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name && child.visible)
                found.push(child)
            found = found.concat(shown(child, name))
        }
        return found
    }

    function cardTitles() {
        return shown(part("recordingsList"), "recordingCard").map(card => AppState.library.recordingTitle(card.cardContent.recordingID))
    }

    function cardOf(id) {
        const card = shown(part("recordingsList"), "recordingCard").find(card => card.cardContent.recordingID === id)
        verify(card, "a card for " + id)
        return card
    }

    // Scrolled into the home screen's view, as the user would.
    function openMenu(id) {
        const card = cardOf(id)
        const home = part("homeScreen")
        home.contentY = Math.max(0, Math.min(card.mapToItem(home.contentItem, 0, 0).y - 40, home.contentHeight - home.height))
        const menu = part("recordingsList").contextMenu
        clickUntil(card, 60, 30, Qt.RightButton, () => menu.opened, "the card's menu opens")
        compare(menu.recordingID, id)
        frames.rendered(menu.contentItem)
        return menu
    }

    // Alerts the program raises on its own here (no model to load or
    // fetch) can come up over the page at any moment; the user dismisses
    // them and clicks again. Clicks `item` until `happened` holds.
    function clickUntil(item, x, y, button, happened, what) {
        let seen = []
        for (let attempt = 0; attempt < 3 && !happened(); ++attempt) {
            if (AppState.sheets.alertMessage !== "") {
                seen.push(AppState.sheets.alertMessage)
                AppState.sheets.alertMessage = ""
            }
            frames.rendered(item)
            mouseClick(item, x, y, button)
            for (let i = 0; i < 30 && !happened(); ++i)
                wait(100)
        }
        verify(happened(), what + " (alerts dismissed: " + JSON.stringify(seen) + ")")
    }

    function menuItem(menu, name) {
        const item = findChild(menu.contentItem, name) || findChild(menu, name)
        verify(item, name)
        return item
    }

    function test_aNewUsersHomeScreen() {
        if (!soundServer.takeSoundServer())
            skip("no test sound server (tools/test starts one)")
        calendarFiles.writeCalendar("work", "Work", "#1BADF8", [
            { uid: "design", title: "Design review", startIn: 1800 },
            { uid: "sync", title: "Weekly sync", startIn: 3600, emails: ["ana@example.com"] },
            { uid: "retro", title: "Retro", startIn: 7200 },
            { uid: "later", title: "Planning", startIn: 9000 },
        ])
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        frames.rendered(window.contentItem)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => layout() !== null)
        window.width = 1100
        window.height = 800
        tryCompare(part("regularLayout"), "visible", true)
        AppState.recording.captureMode = "mic"
        const windowState = window.contentView.windowState

        // The home screen asks for the calendar; Allow, then Done, lists the next meetings.
        tryCompare(AppState.calendar, "calendarBannerPhase", "ask", 10000)
        tryCompare(part("calendarCard"), "visible", true)
        const allow = part("calendarAllowButton")
        clickUntil(allow, allow.width / 2, allow.height / 2, Qt.LeftButton, () => AppState.calendar.calendarBannerPhase !== "ask", "Allow")
        tryCompare(AppState.calendar, "calendarBannerPhase", "pick", 10000)
        compare(shown(part("calendarCard"), "calendarRow").length, 1)
        // Once the card has grown and nothing moves, so that the click lands on Done.
        const card = part("calendarCard")
        const done = part("calendarDoneButton")
        let last = null
        tryVerify(() => {
            const at = done.mapToItem(null, done.width / 2, done.height / 2)
            const still = last !== null && at.x === last.x && at.y === last.y
            last = at
            return still && Math.abs(done.mapToItem(card, 0, done.height).y + 16 - card.height) < 0.5
        }, 5000, "grown and still")
        clickUntil(done, done.width / 2, done.height / 2, Qt.LeftButton, () => AppState.calendar.calendarBannerPhase === "", "Done")
        tryVerify(() => findChild(layout(), "upcomingMeetings") !== null
                  && shown(part("upcomingMeetings"), "upcomingMeetingRow").length === 3, 10000, "three meetings listed")
        const rows = shown(part("upcomingMeetings"), "upcomingMeetingRow")
        compare(rows.map(row => row.title), ["Design review", "Weekly sync", "Retro"])

        // One meeting armed; a click on another records it under its title.
        const armed = rows[0].eventID
        const arm = findChild(rows[0], "autoRecordButton")
        clickUntil(arm, arm.width / 2, arm.height / 2, Qt.LeftButton, () => AppState.calendar.autoRecordEventID === armed, "armed")
        verify(!AppState.recording.isRecording)
        clickUntil(rows[1], 200, rows[1].height / 2, Qt.LeftButton, () => AppState.recording.isRecording || AppState.library.activeRecordingID !== "", "the row starts a recording")
        tryCompare(AppState.recording, "isRecording", true, 15000, AppState.sheets.alertMessage)
        const recorded = AppState.library.activeRecordingID
        compare(AppState.library.recordingTitle(recorded), "Weekly sync")
        compare(AppState.calendar.autoRecordEventID, armed, "the armed meeting stays armed")
        windowState.returnHome()
        tryCompare(part("homeColumn"), "opacity", 1)
        tryVerify(() => shown(part("recordingsList"), "liveRecordingCard").length === 1)
        compare(shown(part("recordingsList"), "liveRecordingCard")[0].recordingID, recorded)
        const section = findChild(layout(), "upcomingMeetings")
        verify(section === null || !section.visible, "no meetings to start while recording")
        AppState.recording.toggleRecording()
        tryCompare(AppState.recording, "isRecording", false, 15000)
        tryVerify(() => AppState.library.canDeleteRecording(recorded), 30000, "processed")
        // No local model here: the notes that follow are told in the
        // window's quiet notice, never an alert, and × puts it away.
        const notice = part("notesNotice")
        tryCompare(notice, "visible", true, 30000)
        tryCompare(AppState.processing, "isEnhancing", false, 30000)
        compare(AppState.sheets.alertMessage, "")
        verify(findChild(notice, "notesNoticeText").text.startsWith("Notes weren't written: "))
        mouseClick(findChild(notice, "notesNoticeDismiss"))
        tryCompare(notice, "visible", false)
        compare(AppState.sheets.noticeLines.length, 0)

        // A seeded library: each filter, set as the sidebar sets it, shows its cards.
        const call = recordings.addRecording("Client call", true)
        const upload = recordings.addRecording("Imported lecture", true)
        const phone = recordings.addRecording("Phone with Bo", true)
        cards.setSource(upload, "upload")
        cards.setSource(phone, "iosPhoneCall")
        recordings.addTranscriptTurn(phone, "Hello Bo.")
        AppState.library.createFolder("Clients", "folder", "#3DBA8F")
        const folder = AppState.library.folders.find(f => f.name === "Clients").id
        AppState.library.assignRecording(call, folder)
        AppState.library.assignRecording(phone, folder)
        const filters = [
            { filter: "all", value: "", titles: ["Phone with Bo", "Imported lecture", "Client call", "Weekly sync"] },
            { filter: "calls", value: "", titles: ["Client call"] },
            { filter: "memos", value: "", titles: ["Imported lecture", "Weekly sync"] },
            { filter: "folder", value: folder, titles: ["Phone with Bo", "Client call"] },
            { filter: "person", value: "Speaker 1", titles: ["Phone with Bo"] },
        ]
        for (const step of filters) {
            windowState.sidebarFilter = step.filter
            windowState.sidebarFilterValue = step.value
            tryVerify(() => JSON.stringify(cardTitles()) === JSON.stringify(step.titles), 5000,
                      step.filter + ": " + JSON.stringify(cardTitles()))
        }
        windowState.sidebarFilter = "all"
        windowState.sidebarFilterValue = ""

        // Renamed through its menu, kept where a restart reads it.
        let menu = openMenu(call)
        mouseClick(menuItem(menu, "cardMenuRename"))
        tryCompare(menu, "visible", false)
        const editor = findChild(cardOf(call), "cardTitleEditor")
        tryCompare(editor, "activeFocus", true)
        keyClick(Qt.Key_Backspace)
        for (const character of "Client kickoff")
            keyClick(character)
        keyClick(Qt.Key_Return)
        tryCompare(findChild(cardOf(call), "cardTitle"), "text", "Client kickoff")
        tryVerify(() => cards.titleInLibraryFile(call) === "Client kickoff", 5000, "kept in the library file")

        // Deleted through its menu once confirmed, gone from the file too.
        menu = openMenu(call)
        mouseClick(menuItem(menu, "cardMenuDelete"))
        const alert = part("deleteRecordingAlert")
        tryCompare(alert, "opened", true)
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        verify(!AppState.library.hasRecording(call))
        tryVerify(() => layouts.libraryFileRecordingIDs().indexOf(call) < 0, 5000, "gone from the library file")
        verify(layouts.libraryFileRecordingIDs().indexOf(upload) >= 0, "the others stay")
    }
}
