import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import "PixelChecks.js" as PixelChecks

TestCase {
    id: testCase
    name: "MeshBackground"
    when: windowShown
    visible: true
    width: 800
    height: 600

    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: meshComponent
        MeshBackground {
            width: 800
            height: 600
            variant: MeshBackground.A
            meshOpacity: 1
        }
    }

    // One channel of the backdrop `back` with `color` at `alpha` blended in.
    function multiplied(back: real, color: real, alpha: real): real {
        return back * (1 - alpha + alpha * color)
    }
    function screened(back: real, color: real, alpha: real): real {
        return back + alpha * color * (1 - back)
    }

    function test_blobsDarkenInLightAndLightenInDark_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light, backdrop: VondrelColors.paper, blend: multiplied, sign: -1 },
            { tag: "dark", scheme: VondrelTheme.Dark, backdrop: VondrelColors.nightPaper, blend: screened, sign: 1 },
        ]
    }

    function test_blobsDarkenInLightAndLightenInDark(data) {
        const mesh = createTemporaryObject(meshComponent, testCase)
        mesh.theme.scheme = data.scheme
        verify(Qt.colorEqual(mesh.backdrop, data.backdrop))
        frames.rendered(mesh)
        const image = grabImage(mesh)
        const back = data.backdrop

        // The centres of the tomato and violet blobs, where no other blob reaches.
        for (const [x, y, color, alpha] of [[160, 220, VondrelColors.tomato, 0.25], [440, 370, VondrelColors.violet, 0.2]]) {
            const expected = Qt.rgba(data.blend(back.r, color.r, alpha), data.blend(back.g, color.g, alpha),
                                     data.blend(back.b, color.b, alpha), 1)
            const actual = image.pixel(x, y)
            verify(PixelChecks.near(actual, expected), x + "," + y + ": " + actual + " not " + expected)
        }
        // The mustard blob's centre, under the tomato blob's rim.
        verify(data.sign * (PixelChecks.brightness(image.pixel(360, 160)) - PixelChecks.brightness(back)) > 0.05)
        // The tomato blob is a circle 560 across: it ends 280 below its centre.
        verify(data.sign * (PixelChecks.brightness(image.pixel(160, 492)) - PixelChecks.brightness(back)) > 0.01, "inside the rim")
        verify(PixelChecks.near(image.pixel(160, 508), back), "outside the rim: " + image.pixel(160, 508))
        // Far from every blob the backdrop is untouched.
        for (const [x, y] of [[790, 590], [790, 10], [5, 595]])
            verify(PixelChecks.near(image.pixel(x, y), back), x + "," + y + ": " + image.pixel(x, y))
    }

    function test_opacityScalesTheBlobsOnly() {
        const mesh = createTemporaryObject(meshComponent, testCase)
        frames.rendered(mesh)
        const full = grabImage(mesh).pixel(160, 220)
        mesh.meshOpacity = 0.3
        frames.rendered(mesh)
        const faint = grabImage(mesh).pixel(160, 220)
        const back = VondrelColors.paper
        const tomato = VondrelColors.tomato
        verify(PixelChecks.near(faint, Qt.rgba(multiplied(back.r, tomato.r, 0.075), multiplied(back.g, tomato.g, 0.075),
                                   multiplied(back.b, tomato.b, 0.075), 1)), "faint " + faint)
        verify(PixelChecks.brightness(faint) > PixelChecks.brightness(full))

        mesh.meshOpacity = -1
        compare(mesh.meshOpacity, 0)
        frames.rendered(mesh)
        verify(PixelChecks.near(grabImage(mesh).pixel(160, 220), back), "no blobs at 0")
        mesh.meshOpacity = 4
        compare(mesh.meshOpacity, 1)
        frames.rendered(mesh)
        verify(PixelChecks.near(grabImage(mesh).pixel(160, 220), full), "clamped to 1")

        mesh.backdrop = "white"
        frames.rendered(mesh)
        verify(PixelChecks.near(grabImage(mesh).pixel(790, 590), "white"), "a backdrop of the caller's")
    }

    Component {
        id: stackComponent
        Item {
            width: 800
            height: 600
            property alias below: below
            property alias above: above
            Button {
                id: below
                x: 100; y: 100
                text: "Below"
            }
            MeshBackground {
                anchors.fill: parent
                meshOpacity: 0.3
            }
            Button {
                id: above
                x: 400; y: 300
                text: "Above"
            }
        }
    }

    SignalSpy { id: belowClicks; signalName: "clicked" }
    SignalSpy { id: aboveClicks; signalName: "clicked" }

    function test_controlsUnderAndOverTheBackdropGetClicks() {
        const stack = createTemporaryObject(stackComponent, testCase)
        belowClicks.clear(); aboveClicks.clear()
        belowClicks.target = stack.below
        aboveClicks.target = stack.above
        mouseClick(stack, 100 + stack.below.width / 2, 100 + stack.below.height / 2)
        compare(belowClicks.count, 1)
        mouseClick(stack, 400 + stack.above.width / 2, 300 + stack.above.height / 2)
        compare(aboveClicks.count, 1)
        compare(belowClicks.count, 1)
    }
}
