import QtQuick
import QtTest
import VondrelCore
import VondrelMac

TestCase {
    id: testCase
    name: "MeetingPopupView"
    when: windowShown
    visible: true
    width: 400
    height: 400

    Component {
        id: cardComponent
        // The popup window's size.
        MeetingPopupView { width: 340; height: 260 }
    }

    function makeCard(attendees, link, width) {
        const panel = popups.show("Weekly sync", attendees, link || "")
        verify(panel.shown)
        const card = createTemporaryObject(cardComponent, testCase, { panel: panel })
        verify(card)
        if (width)
            card.width = width
        frames.rendered(card)
        return card
    }

    function chips(card) {
        const flow = findChild(card, "attendeeFlow")
        const found = []
        for (let i = 0; i < flow.children.length; ++i)
            if (flow.children[i].objectName === "attendeeChip")
                found.push(flow.children[i])
        return found
    }

    function test_attendeesBlockOnlyWithAttendees_data() {
        return [
            { tag: "none", attendees: [] },
            { tag: "two", attendees: ["Ana", "Bo"] },
        ]
    }
    function test_attendeesBlockOnlyWithAttendees(data) {
        const card = makeCard(data.attendees, "")
        const block = findChild(card, "attendees")
        const shown = data.attendees.length > 0
        compare(block.visible, shown)
        compare(findChild(card, "attendeesHeading").text, "ATTENDEES")
        compare(chips(card).map(chip => chip.modelData), data.attendees)
        // Without attendees the buttons follow the time row at the stack's spacing.
        const timeRow = findChild(card, "timeRow")
        const buttons = findChild(card, "buttonRow")
        const below = shown ? block.y + block.height : timeRow.y + timeRow.height
        compare(buttons.y, below + 14)
        verify(gallery.save(card, "popup-attendees-" + data.tag))
    }

    function test_recordButtonTakesTheRowWithoutALink_data() {
        return [
            { tag: "no link", link: "", join: false },
            { tag: "link", link: "https://meet.google.com/abc-defg-hij", join: true },
        ]
    }
    function test_recordButtonTakesTheRowWithoutALink(data) {
        const card = makeCard([], data.link)
        const row = findChild(card, "buttonRow")
        const record = findChild(card, "recordButton")
        const join = findChild(card, "joinButton")
        compare(row.width, 300)
        compare(join.visible, data.join)
        if (data.join) {
            compare(record.width, (300 - 8) / 2)
            compare(join.width, record.width)
            compare(join.x, record.width + 8)
        } else {
            compare(record.width, 300)
        }
        verify(gallery.save(card, "popup-" + data.tag.replace(" ", "-")))
    }

    function test_serviceNameAfterTheTime_data() {
        return [
            { tag: "no link", link: "", service: "" },
            { tag: "zoom", link: "https://us02web.zoom.us/j/123", service: "Zoom" },
            { tag: "any teams host", link: "https://teams.example.org/join/1", service: "Teams" },
            { tag: "unknown host", link: "https://example.com/call", service: "" },
        ]
    }
    function test_serviceNameAfterTheTime(data) {
        const card = makeCard([], data.link)
        compare(findChild(card, "serviceName").text, data.service)
        compare(findChild(card, "serviceName").visible, data.service !== "")
        compare(findChild(card, "serviceDot").visible, data.service !== "")
        verify(findChild(card, "timeRange").text.indexOf(" \u2013 ") > 0)
    }

    // Chips keep their own width; a row ends where the next chip would pass
    // the right edge, and a chip wider than the row stands alone on one.
    function test_chipsWrapIntoRows_data() {
        return [
            { tag: "40/40/40 in 100", widths: [40, 40, 40], rows: [0, 0, 1], xs: [0, 46, 0] },
            { tag: "oversize in the middle", widths: [40, 150, 40], rows: [0, 1, 2], xs: [0, 0, 0] },
            { tag: "oversize first", widths: [150, 40, 40], rows: [0, 1, 1], xs: [0, 0, 46] },
            { tag: "exactly full", widths: [47, 47], rows: [0, 0], xs: [0, 53] },
        ]
    }
    function test_chipsWrapIntoRows(data) {
        const names = data.widths.map((w, i) => "Person " + i)
        // 20 on either side leaves the chips a row of 100.
        const card = makeCard(names, "", 140)
        const flow = findChild(card, "attendeeFlow")
        compare(flow.width, 100)
        const placed = chips(card)
        compare(placed.length, names.length)
        placed.forEach((chip, i) => chip.width = data.widths[i])
        waitForItemPolished(flow)
        const rowHeight = placed[0].height + 6
        placed.forEach((chip, i) => {
            compare(chip.width, data.widths[i], "chip " + i + " keeps its width")
            compare(chip.x, data.xs[i], "x of chip " + i)
            compare(chip.y, data.rows[i] * rowHeight, "row of chip " + i)
        })
    }

    // Record runs its action and dismisses; join leaves the card up; a click
    // anywhere else runs the dismiss action. None runs another's action.
    function test_actions_data() {
        return [
            { tag: "record", control: "recordButton", action: "record", staysShown: false },
            { tag: "join", control: "joinButton", action: "join", staysShown: true },
            { tag: "card", control: "popupTitle", action: "dismiss", staysShown: false },
        ]
    }
    function test_actions(data) {
        const card = makeCard(["Ana"], "https://zoom.us/j/1")
        mouseClick(findChild(card, data.control))
        for (const action of ["record", "join", "dismiss"])
            compare(popups.calls(action), action === data.action ? 1 : 0, action)
        compare(card.panel.shown, data.staysShown)
    }

    // The record button says what it does now: during its own meeting's
    // recording it stops it; during another's it waits, dimmed, and the card
    // stays up.
    function test_theRecordButtonFollowsWhatRecords_data() {
        return [
            { tag: "nothing records", recording: "none", label: "Start Recording", action: "record", staysShown: false },
            { tag: "its own meeting", recording: "this", label: "Stop Recording", action: "stop", staysShown: false },
            { tag: "another meeting", recording: "another", label: "Recording Another Meeting", action: "",
              staysShown: true },
        ]
    }
    function test_theRecordButtonFollowsWhatRecords(data) {
        const card = makeCard(["Ana"], "")
        popups.followRecording(card.panel, data.recording)
        compare(findChild(card, "recordLabel").text, data.label)
        const button = findChild(card, "recordButton")
        compare(button.opacity, data.recording === "another" ? 0.5 : 1)
        mouseClick(button)
        for (const action of ["record", "stop", "dismiss"])
            compare(popups.calls(action), action === data.action ? 1 : 0, action)
        compare(card.panel.shown, data.staysShown)
    }

    // The card and both buttons are outlined by InkBorders: ink in the light
    // scheme, translucent white in the dark.
    function test_outlinesAreInkBorders_data() {
        return [
            { tag: "light", dark: false, color: VondrelColors.ink },
            { tag: "dark", dark: true, color: VondrelColors.nightDivider },
        ]
    }
    function test_outlinesAreInkBorders(data) {
        const card = makeCard([], "https://zoom.us/j/1")
        card.isDark = data.dark
        const outlines = [
            { name: "cardOutline", owner: card, radius: 14, width: 2 },
            { name: "recordOutline", owner: findChild(card, "recordButton"), radius: 10, width: 1.5 },
            { name: "joinOutline", owner: findChild(card, "joinButton"), radius: 10, width: 1.5 },
        ]
        for (const expected of outlines) {
            const outline = findChild(card, expected.name)
            verify(outline, expected.name)
            compare(outline.parent, expected.owner, expected.name)
            compare(outline.isDark, data.dark, expected.name)
            compare(outline.cornerRadius, expected.radius, expected.name)
            compare(outline.borderWidth, expected.width, expected.name)
            verify(Qt.colorEqual(outline.border.color, data.color), expected.name + ": " + outline.border.color)
        }
        verify(gallery.save(card, "popup-outlines-" + data.tag))
    }
}
