import QtQuick
import QtTest
import VondrelCore
import "PixelChecks.js" as PixelChecks

TestCase {
    id: testCase
    name: "DictionaryCard"
    when: windowShown
    visible: true
    width: 500
    height: 400

    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: stageComponent
        Rectangle {
            property alias card: card
            width: 460
            height: 360
            DictionaryCard {
                id: card
                x: 40
                y: 40
            }
        }
    }

    function test_colorsByScheme_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light, back: VondrelColors.paper,
              face: VondrelColors.withOpacity(VondrelColors.paperSoft, 0.8),
              outline: VondrelColors.withOpacity(VondrelColors.ink, 0.18),
              shadow: VondrelColors.withOpacity(VondrelColors.tomato, 0.32),
              headword: VondrelColors.ink, definition: VondrelColors.inkSoft, muted: VondrelColors.inkMuted },
            { tag: "dark", scheme: VondrelTheme.Dark, back: VondrelColors.nightPaper,
              face: VondrelColors.withOpacity(VondrelColors.nightCard, 0.8),
              // The translucent white divider at 0.18 of its own opacity.
              outline: Qt.rgba(1, 1, 1, 0.12 * 0.18),
              shadow: VondrelColors.withOpacity(VondrelColors.tomato, 0.2),
              headword: VondrelColors.nightInk, definition: VondrelColors.nightInkSoft, muted: VondrelColors.nightInkMuted },
        ]
    }

    function test_colorsByScheme(data) {
        const stage = createTemporaryObject(stageComponent, testCase, { color: data.back })
        const card = stage.card
        card.theme.scheme = data.scheme
        verify(Qt.colorEqual(findChild(card, "face").color, data.face))
        verify(Qt.colorEqual(findChild(card, "outline").border.color, data.outline))
        compare(findChild(card, "outline").border.width, 1.5)
        verify(Qt.colorEqual(findChild(card, "shadow").color, data.shadow))
        verify(Qt.colorEqual(findChild(card, "headword").color, data.headword))
        verify(Qt.colorEqual(findChild(card, "definition").color, data.definition))
        verify(Qt.colorEqual(findChild(card, "pronunciation").color, data.muted))
        verify(Qt.colorEqual(findChild(card, "attribution").color, data.muted))
        compare(findChild(card, "headword").text, "vondrel")
        compare(findChild(card, "pronunciation").text, "von\u00b7drel  /\u02c8v\u0252n.dr\u0259l/")
        verify(findChild(card, "pronunciation").font.italic)
        compare(VondrelFonts.designSize(findChild(card, "headword").font), 36)

        frames.rendered(stage)
        const image = grabImage(stage)
        const right = card.x + card.width
        const bottom = card.y + card.height
        const middle = Math.round(card.y + card.height / 2)
        // The shadow shows 5 points past the right and bottom edges, on the backdrop.
        const shadowOnBack = PixelChecks.over(data.back, data.shadow)
        verify(PixelChecks.near(image.pixel(right + 3, middle), shadowOnBack), "right " + image.pixel(right + 3, middle))
        verify(PixelChecks.near(image.pixel(card.x + 40, bottom + 3), shadowOnBack), "below " + image.pixel(card.x + 40, bottom + 3))
        verify(PixelChecks.near(image.pixel(right + 7, middle), data.back), "past the shadow")
        verify(PixelChecks.near(image.pixel(card.x - 3, middle), data.back), "nothing on the left")
        // Inside, the translucent face lies over the shadow, which lies over the backdrop.
        const faceOnShadow = PixelChecks.over(shadowOnBack, data.face)
        verify(PixelChecks.near(image.pixel(right - 8, middle), faceOnShadow), "face " + image.pixel(right - 8, middle))
        // The tag sits at the trailing edge of the card's content.
        const tag = findChild(card, "tag")
        compare(tag.mapToItem(card, tag.width, 0).x, card.width - 22)
    }

    function test_tiltTurnsTheWholeCard() {
        const stage = createTemporaryObject(stageComponent, testCase, { color: "white" })
        const card = stage.card
        card.tilt = -2
        frames.rendered(stage)
        const image = grabImage(stage)
        const sin = Math.sin(2 * Math.PI / 180)
        // Counter-clockwise: the right end of the top edge rises, the left end sinks.
        const lift = (card.width / 2 - 20) * sin
        verify(lift > 4)
        // Near the top edge the face lies on the backdrop: the shadow starts 5 points lower.
        const faceOnWhite = PixelChecks.over("white", VondrelColors.withOpacity(VondrelColors.paperSoft, 0.8))
        const topRight = image.pixel(card.x + card.width - 20, card.y - Math.floor(lift) + 2)
        verify(PixelChecks.near(topRight, faceOnWhite), "the right end rises: " + topRight)
        verify(PixelChecks.near(image.pixel(card.x + 20, card.y + 1), "white"), "the left end sinks")
        // The shadow turns with it: under the left end of the bottom edge it
        // reaches further down than under the right end.
        const bottom = card.y + card.height
        const shadowOnWhite = PixelChecks.over("white", VondrelColors.withOpacity(VondrelColors.tomato, 0.32))
        verify(PixelChecks.near(image.pixel(card.x + 25, bottom + Math.floor(lift) + 3), shadowOnWhite), "shadow at the left")
        verify(PixelChecks.near(image.pixel(card.x + card.width - 20, bottom + 3), "white"), "shadow raised at the right")
    }
}
