import QtQuick
import QtTest
import VondrelCore
import VondrelMac

TestCase {
    id: testCase
    name: "MeetingBriefView"
    when: windowShown
    visible: true
    width: 600
    height: 700

    // A script error while a card is built shows only as a warning.
    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
    }

    Component {
        id: cardComponent
        MeetingBriefView { width: 560 }
    }

    function makeCard(brief, generating) {
        const card = createTemporaryObject(cardComponent, testCase, {
            brief: Object.assign({ meetingTitle: "Weekly sync", attendees: [], secondsSinceGenerated: 0,
                content: "", pastMeetingCount: 0, pastMeetingTitles: [] }, brief),
            isGenerating: generating || false })
        verify(card)
        return card
    }

    function visibleChildren(item, name) {
        const found = []
        const walk = (node) => {
            const kids = node.contentItem ? [node.contentItem] : []
            for (let i = 0; i < node.children.length; ++i)
                if (kids.indexOf(node.children[i]) < 0)
                    kids.push(node.children[i])
            for (const child of kids) {
                if (child.objectName === name && child.visible)
                    found.push(child)
                walk(child)
            }
        }
        walk(item)
        return found
    }

    function test_attendeeChips_data() {
        return [
            { tag: "none", attendees: [], chips: 0, overflow: false },
            { tag: "six", attendees: ["A", "B", "C", "D", "E", "F"], chips: 6, overflow: false },
            { tag: "seven", attendees: ["A", "B", "C", "D", "E", "F", "G"], chips: 6, overflow: true },
        ]
    }
    function test_attendeeChips(data) {
        const card = makeCard({ attendees: data.attendees })
        compare(visibleChildren(card, "attendeeChip").length, data.chips)
        const overflow = findChild(card, "overflowChip")
        compare(overflow.visible, data.overflow)
        if (data.overflow)
            compare(overflow.children[0].text, "+1")
    }

    function test_footer_data() {
        return [
            { tag: "0", count: 0, titles: [], text: "No prior meetings found", line: "" },
            { tag: "1", count: 1, titles: ["Roadmap"], text: "Based on 1 previous meeting", line: "Roadmap" },
            { tag: "2", count: 2, titles: ["A", "B"], text: "Based on 2 previous meetings", line: "A \u2022 B" },
            { tag: "5", count: 5, titles: ["A", "B", "C", "D", "E"], text: "Based on 5 previous meetings", line: "A \u2022 B \u2022 C" },
            // A failed brief names what it found, which it was not made from.
            { tag: "failed, 1", count: 1, titles: ["Roadmap"], failed: true, text: "Found 1 previous meeting", line: "Roadmap" },
            { tag: "failed, 2", count: 2, titles: ["A", "B"], failed: true, text: "Found 2 previous meetings", line: "A \u2022 B" },
        ]
    }
    function test_footer(data) {
        const card = makeCard({ pastMeetingCount: data.count, pastMeetingTitles: data.titles, failed: data.failed === true })
        compare(findChild(card, "footerCount").text, data.text)
        const titles = findChild(card, "footerTitles")
        compare(titles.visible, data.line !== "")
        if (data.line !== "")
            compare(titles.text, data.line)
    }

    function test_loadingOnlyWhileGeneratingWithoutText_data() {
        return [
            { tag: "generating, empty", generating: true, content: "", loading: true, sections: 0 },
            { tag: "generating, partial", generating: true, content: "LAST TIME:\nWe met", loading: false, sections: 1 },
            { tag: "done, empty", generating: false, content: "", loading: false, sections: 0 },
            { tag: "done", generating: false, content: "LAST TIME:\na\nOPEN THREADS:\n- b", loading: false, sections: 2 },
        ]
    }
    function test_loadingOnlyWhileGeneratingWithoutText(data) {
        const card = makeCard({ content: data.content }, data.generating)
        compare(findChild(card, "loadingRow").visible, data.loading)
        compare(visibleChildren(card, "briefSection").length, data.sections)
    }

    // The text usually comes after the card, and another brief may replace it: the
    // sections are made and unmade then, each row as wide as the card's column.
    function test_textThatComesLaterIsCutIntoSections() {
        const card = makeCard({}, true)
        card.brief = Object.assign({}, card.brief, { content: "LAST TIME:\n- a\nSUGGESTED TALKING POINTS:\n- b\n- c" })
        card.isGenerating = false
        const sections = visibleChildren(card, "briefSection")
        compare(sections.length, 2)
        const items = visibleChildren(card, "briefItem")
        compare(items.length, 3)
        for (const item of items)
            compare(item.parent.width, item.parent.parent.width) // the row, against its column
        // A brief replaced by another takes its rows away cleanly.
        card.brief = Object.assign({}, card.brief, { content: "OPEN THREADS:\n- d" })
        compare(visibleChildren(card, "briefItem").length, 1)
        // Dismissed, the card goes with its rows.
        card.destroy()
        wait(0)
    }

    function test_eachDismissControlCallsOnce_data() {
        return [{ tag: "close", control: "closeButton" }, { tag: "footer", control: "dismissButton" }]
    }
    function test_eachDismissControlCallsOnce(data) {
        const card = makeCard({})
        const spy = createTemporaryObject(spyComponent, testCase, { target: card })
        mouseClick(findChild(card, data.control))
        compare(spy.count, 1)
    }

    function test_ageLabel() {
        compare(findChild(makeCard({ secondsSinceGenerated: 3600 }), "ageLabel").text, "Generated 1h ago")
    }

    // The card's frame with only the stripe and the waiting row, which sits
    // 20 in from the sides and 16 from the top and bottom.
    function test_loadingPlaceholder() {
        const placeholder = createTemporaryObject(placeholderComponent, testCase)
        verify(placeholder)
        frames.rendered(placeholder)
        const row = findChild(placeholder, "loadingRow")
        const text = findChild(placeholder, "loadingText")
        verify(row.visible)
        compare(row.y, 2)
        compare(findChild(placeholder, "loadingDot").x, 20)
        compare(text.x, 20 + 8 + 10)
        compare(text.text, "Preparing brief...")
        compare(placeholder.height, 2 + 16 + text.height + 16)
        compare(placeholder.radius, 12)
        for (const name of ["briefTitle", "closeButton", "dismissButton", "sections"])
            compare(findChild(placeholder, name), null, name)
        verify(gallery.save(placeholder, "brief-loading-placeholder"))
    }

    function test_cardsLoadingRowSitsBetweenTheDividers() {
        const card = makeCard({}, true)
        const row = findChild(card, "loadingRow")
        compare(findChild(row, "loadingDot").x, 20)
        compare(row.height, 24 + findChild(row, "loadingText").height + 24)
        verify(gallery.save(card, "brief-loading"))
    }

    // A brief that failed: the notice, its reason under it, and the meeting
    // it would have been made from.
    function test_failedBrief_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light },
            { tag: "dark", scheme: VondrelTheme.Dark },
        ]
    }
    function test_failedBrief(data) {
        const notice = "Brief generation failed. Check your AI model configuration."
        const reason = "No Anthropic API key is set. Add one in Settings."
        const card = createTemporaryObject(schemedCardComponent, testCase, { scheme: data.scheme, brief: {
            meetingTitle: "Weekly sync", attendees: ["Ana"], secondsSinceGenerated: 0, content: notice + "\n" + reason,
            pastMeetingCount: 1, pastMeetingTitles: ["Roadmap"], failed: true } })
        verify(card)
        frames.rendered(card)
        const items = visibleChildren(card, "briefItem").map(item => item.text)
        compare(items, [notice, reason])
        compare(findChild(card, "footerCount").text, "Found 1 previous meeting")
        compare(findChild(card, "footerTitles").text, "Roadmap")
        verify(gallery.save(card, "brief-failed-" + data.tag))
    }

    Component {
        id: schemedCardComponent
        MeetingBriefView {
            id: schemed
            property int scheme: VondrelTheme.Light
            width: 560
            theme: VondrelTheme { scheme: schemed.scheme }
        }
    }

    Component {
        id: placeholderComponent
        BriefLoadingPlaceholder { width: 560 }
    }

    Component {
        id: spyComponent
        SignalSpy { signalName: "dismissed" }
    }
}
