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

    property bool lastThemed: false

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
        lastThemed = icon.themed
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
            "doc.on.doc", "waveform", "sparkles", "checkmark.circle.fill", "arrow.up.right"]
        // Each icon names its unknown name once.
        ignoreWarning(/no drawing for the symbol name "no.such.symbol"/)
        ignoreWarning(/no drawing for the symbol name "no.such.symbol"/)
        const ring = drawn("no.such.symbol")
        const blank = drawn("no.such.symbol", "transparent")
        verify(!ring.equals(blank), "the ring itself is drawn")
        const images = []
        for (const symbol of symbols) {
            const image = drawn(symbol)
            verify(!image.equals(ring), symbol + " is drawn as the placeholder ring")
            verify(!image.equals(blank), symbol + " draws nothing")
            images.push({ symbol: symbol, image: image })
            verify(!lastThemed, symbol + " is painted, and also in the theme table")
        }
        // Only the two cloud names share a drawing.
        for (let i = 0; i < images.length; ++i)
            for (let j = i + 1; j < images.length; ++j)
                if (!(images[i].symbol.endsWith("cloud") && images[j].symbol.endsWith("cloud")))
                    verify(!images[i].image.equals(images[j].image), images[i].symbol + " looks like " + images[j].symbol)
    }

    // Every name the QML of both modules gives a symbol resolves to a
    // drawing of its own: a painted one or a theme icon, never the ring.
    function test_everyUsedNameResolves() {
        const used = symbolSources.usedNames()
        verify(used.length >= 20, "the sources were read: " + used)
        ignoreWarning(/no drawing for the symbol name "no.such.symbol"/)
        const ring = drawn("no.such.symbol")
        failOnWarning(/SymbolIcon/)
        for (const symbol of used) {
            const image = drawn(symbol)
            verify(!image.equals(ring), symbol + " draws the placeholder ring")
            verify(!image.equals(drawn(symbol, "transparent")), symbol + " draws nothing")
        }
    }

    // An unknown name draws the ring and says so, once per name.
    function test_unknownNameWarns() {
        ignoreWarning(/no drawing for the symbol name "made.up.name"/)
        const icon = iconComponent.createObject(testCase, { name: "made.up.name" })
        tryVerify(() => icon.wasPainted)
        failOnWarning(/made\.up\.name/)
        icon.color = "red"
        icon.wasPainted = false
        tryVerify(() => icon.wasPainted)
        icon.destroy()
        // An empty name is no name: the ring, without a warning.
        failOnWarning(/no drawing/)
        drawn("")
    }

    // Theme icons take the asked colour and size, in either of two colours.
    function test_themeIconsAreRecoloured_data() {
        return [
            { tag: "red play", symbol: "play.fill", color: "#ff0000", size: 22 },
            { tag: "blue stop", symbol: "stop.fill", color: "#0000ff", size: 40 },
        ]
    }
    function test_themeIconsAreRecoloured(data) {
        const icon = iconComponent.createObject(testCase, { name: data.symbol, color: data.color, width: data.size, height: data.size })
        tryVerify(() => icon.wasPainted)
        verify(icon.themed)
        const image = grabImage(icon)
        compare(image.width, data.size)
        verify(Qt.colorEqual(image.pixel(data.size / 2, data.size / 2), data.color), "" + image.pixel(data.size / 2, data.size / 2))
        icon.destroy()
    }
}
