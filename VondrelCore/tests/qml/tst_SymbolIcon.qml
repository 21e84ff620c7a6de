import QtQuick
import QtTest
import VondrelCore

TestCase {
    id: testCase
    name: "SymbolIcon"
    when: windowShown
    visible: true
    width: 200
    height: 60

    Component {
        id: iconComponent
        SymbolIcon {
            property bool wasPainted: false
            width: 22; height: 22
            onPainted: wasPainted = true
        }
    }

    function drawn(symbol, color) {
        // One at a time: the grab is of the window where the icon sits.
        const icon = iconComponent.createObject(testCase, { name: symbol, color: color || "black" })
        verify(icon)
        tryVerify(() => icon.wasPainted)
        const image = grabImage(icon)
        icon.destroy()
        wait(0)
        return image
    }

    // Every symbol the screens and the badge name has a drawing of its own:
    // not blank, and not the ring that stands in for unknown names.
    function test_eachSymbolHasItsOwnDrawing() {
        const symbols = ["arrow.up.circle.fill", "bubble.left.and.text.bubble.right", "checkmark.shield.fill",
            "exclamationmark.shield.fill", "lock.shield", "exclamationmark.triangle", "exclamationmark.triangle.fill",
            "wifi", "wifi.slash", "arrow.down.circle", "clock", "square.and.arrow.up", "brain", "cloud", "icloud",
            "airplane", "eye", "cpu", "hand.raised.fill", "arrow.triangle.2.circlepath", "list.bullet.rectangle",
            "doc.on.doc", "waveform", "sparkles", "checkmark.circle.fill"]
        const ring = drawn("no.such.symbol")
        const blank = drawn("no.such.symbol", "transparent")
        verify(!ring.equals(blank), "the ring itself is drawn")
        const images = []
        for (const symbol of symbols) {
            const image = drawn(symbol)
            verify(!image.equals(ring), symbol + " is drawn as the placeholder ring")
            verify(!image.equals(blank), symbol + " draws nothing")
            images.push({ symbol: symbol, image: image })
        }
        // Only the two cloud names share a drawing.
        for (let i = 0; i < images.length; ++i)
            for (let j = i + 1; j < images.length; ++j)
                if (!(images[i].symbol.endsWith("cloud") && images[j].symbol.endsWith("cloud")))
                    verify(!images[i].image.equals(images[j].image), images[i].symbol + " looks like " + images[j].symbol)
    }
}
