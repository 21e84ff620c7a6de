import QtQuick
import QtTest
import VondrelCore
import "PixelChecks.js" as PixelChecks

TestCase {
    id: testCase
    name: "LantroveMark"
    when: windowShown
    visible: true
    width: 300
    height: 200

    function init() {
        failOnWarning(/.*/)
    }

    // A mark at (10, 10) on a plain backdrop of `color`.
    Component {
        id: stageComponent
        Rectangle {
            property alias mark: mark
            width: 120
            height: 120
            LantroveMark {
                id: mark
                x: 10
                y: 10
                size: 60
            }
        }
    }

    function test_shadowTileOnlyWithAColour_data() {
        return [
            { tag: "no shadow", shadow: "transparent", offset: 3 },
            { tag: "tomato by 3", shadow: VondrelColors.tomato, offset: 3 },
            { tag: "violet by 6", shadow: VondrelColors.violet, offset: 6 },
        ]
    }

    function test_shadowTileOnlyWithAColour(data) {
        const stage = createTemporaryObject(stageComponent, testCase, { color: "white" })
        stage.mark.shadowColor = data.shadow
        stage.mark.shadowOffset = data.offset
        compare(stage.mark.implicitWidth, 60, "the shadow takes no room")
        frames.rendered(stage)
        const image = grabImage(stage)
        const hasShadow = !Qt.colorEqual(data.shadow, "transparent")
        const shadow = hasShadow ? data.shadow : Qt.color("white")
        // The drawn tile is inset by 2 units (2 points at 60): the shadow,
        // a full square, shows in the right margin and past the mark's edge.
        const o = data.offset
        verify(PixelChecks.near(image.pixel(70 - 1, 40), shadow), "right margin " + image.pixel(69, 40))
        verify(PixelChecks.near(image.pixel(70 + o - 1, 40), shadow), "past the edge " + image.pixel(70 + o - 1, 40))
        verify(PixelChecks.near(image.pixel(70 + o + 1, 40), "white"), "beyond the shadow " + image.pixel(70 + o + 1, 40))
        verify(PixelChecks.near(image.pixel(40, 70 + o - 1), shadow), "below " + image.pixel(40, 70 + o - 1))
        // Above and left of the mark nothing shows through the margin.
        verify(PixelChecks.near(image.pixel(10, 40), "white"), "left margin " + image.pixel(10, 40))
        verify(PixelChecks.near(image.pixel(40, 10), "white"), "top margin " + image.pixel(40, 10))
        // The tile covers the shadow.
        verify(PixelChecks.near(image.pixel(20, 40), VondrelColors.ink), "tile " + image.pixel(20, 40))
        // The shadow's corners are rounded with radius size x 13 / 60 = 13.
        verify(PixelChecks.near(image.pixel(70 + o - 1, 70 + o - 1), "white"), "rounded corner " + image.pixel(70 + o - 1, 70 + o - 1))
    }

    // A logo view on a blue backdrop, which its transparent margin shows.
    Component {
        id: logoComponent
        Rectangle {
            property alias logo: logo
            width: logo.width
            height: logo.height
            color: "#336699"
            VondrelLogoView {
                id: logo
            }
        }
    }

    function test_logoViewDrawsAtItsSizeCentred_data() {
        return [
            { tag: "64 in 64", size: 64, box: 64 },
            { tag: "32 in 32", size: 32, box: 32 },
            { tag: "32 in 100", size: 32, box: 100 },
        ]
    }

    function test_logoViewDrawsAtItsSizeCentred(data) {
        const stage = createTemporaryObject(logoComponent, testCase)
        const logo = stage.logo
        logo.size = data.size
        compare(logo.implicitWidth, data.size)
        compare(logo.implicitHeight, data.size)
        logo.width = data.box
        logo.height = data.box
        frames.rendered(stage)
        const image = grabImage(stage)
        const u = data.size / 64
        const left = (data.box - data.size) / 2
        const at = (x, y) => image.pixel(Math.floor(left + x * u), Math.floor(left + y * u))
        verify(PixelChecks.near(at(0.5, 32), "#336699"), "margin " + at(0.5, 32))
        if (data.box > data.size)
            verify(PixelChecks.near(image.pixel(2, 2), "#336699"), "around the logo")
        verify(PixelChecks.near(at(8, 32), VondrelColors.ink), "tile " + at(8, 32))
        verify(PixelChecks.near(at(24.5, 22.5), VondrelColors.paper), "glyph " + at(24.5, 22.5))
        verify(PixelChecks.near(at(19, 48), VondrelColors.tomato), "bar " + at(19, 48))
        verify(PixelChecks.near(at(45, 48), VondrelColors.violet), "bar " + at(45, 48))
    }
}
