import QtQuick
import QtTest
import VondrelCore

TestCase {
    id: testCase
    name: "OnDeviceBadge"
    when: windowShown
    visible: true
    width: 360
    height: 240

    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: badgeComponent
        OnDeviceBadge {
            x: 10
            y: 10
            modelName: "Qwen 3 4B"
        }
    }

    // The link's handler set in markup, as a page sets it.
    property int linkClicks: 0
    Component {
        id: linkedBadgeComponent
        OnDeviceBadge {
            x: 10
            y: 10
            modelName: "Qwen 3 4B"
            openNetworkLogHandler: function() { testCase.linkClicks += 1 }
        }
    }

    function child(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            const c = item.children[i]
            if (c.objectName === name)
                return c
            const found = child(c, name)
            if (found)
                return found
        }
        return null
    }

    function test_expandsCollapsesAndHovers() {
        const badge = createTemporaryObject(badgeComponent, this, { processingTime: 2.34 })
        verify(badge)
        const collapsedHeight = badge.height
        verify(!child(badge, "details").visible)
        compare(badge.isHovered, false)

        mouseMove(badge, 20, 8)
        tryCompare(badge, "isHovered", true)
        mouseClick(badge, 20, 8)
        compare(badge.isExpanded, true)
        verify(child(badge, "details").visible)
        verify(child(badge, "detailsReveal").height < child(badge, "details").height, "they open over time")
        tryVerify(() => badge.height > collapsedHeight, 1000, "the details open below the header")
        tryCompare(child(badge, "detailsReveal"), "height", child(badge, "details").height)
        compare(child(badge, "timeRow").visible, true)
        compare(child(badge, "networkLogLink").visible, false, "no action, no link")

        mouseClick(badge, 20, badge.height - 8)
        compare(badge.isExpanded, false)
        verify(child(badge, "details").visible, "the details fade out before they go")
        tryVerify(() => !child(badge, "details").visible)
        tryCompare(badge, "height", collapsedHeight)
        mouseMove(this, 350, 230)
        tryCompare(badge, "isHovered", false)
    }

    function test_timeRowAndLink() {
        linkClicks = 0
        const badge = createTemporaryObject(linkedBadgeComponent, this)
        badge.isExpanded = true
        // The details ease in over 0.2 s: clicks wait until they are there.
        tryCompare(child(badge, "detailsReveal"), "height", child(badge, "details").height)
        compare(child(badge, "timeRow").visible, false, "no time, no row")
        const link = child(badge, "networkLogLink")
        verify(link.visible)
        const point = link.mapToItem(badge, link.width / 2, link.height / 2)
        mouseClick(badge, point.x, point.y)
        compare(linkClicks, 1)
        compare(badge.isExpanded, true, "the link leaves the badge as it is")

        badge.processingTime = NaN
        compare(child(badge, "timeRow").visible, false)
    }
}
