import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore

TestCase {
    id: testCase
    name: "Controls"
    when: windowShown
    visible: true
    width: 600
    height: 400

    // Any warning (a broken binding, a missing type) fails the test.
    function init() {
        failOnWarning(/.*/)
    }

    function near(actual, expected) {
        return Math.abs(actual - expected) < 0.05
    }

    Component {
        id: pressComponent
        PressButton {
            property int runs: 0
            x: 40
            y: 40
            text: "Record"
            color: VondrelColors.tomato
            onClicked: runs += 1
        }
    }

    Component {
        id: quietComponent
        QuietButton {
            property int runs: 0
            x: 40
            y: 40
            text: "Later"
            onClicked: runs += 1
        }
    }

    Component {
        id: springComponent
        Button {
            property int runs: 0
            x: 100
            y: 100
            width: 120
            height: 40
            text: "Hold"
            onClicked: runs += 1
            SpringPressModifier {}
        }
    }

    Component {
        id: cardComponent
        RisoCard {
            x: 60
            y: 60
            width: 160
            height: 100
            shadowColor: VondrelColors.violet
            offset: 4
            cornerRadius: 14
            borderWidth: 1.5
            // Content to the card's edges, to see the clip.
            Rectangle { objectName: "content"; width: 160; height: 100; color: "#00ff00" }
        }
    }

    Component {
        id: pillComponent
        PillBadge { x: 40; y: 40; label: "live"; color: VondrelColors.tomato }
    }

    // Hover grows the shadow to 5, a click sinks the face 2 points onto a
    // 1-point shadow and runs the action at once; the face comes back by
    // itself while the mouse is held down again.
    function test_pressButtonHoverAndPress() {
        const button = createTemporaryObject(pressComponent, testCase)
        const shadow = findChild(button, "shadow")
        compare(button.shadowOffset, 3)
        compare(shadow.x, 3)

        mouseMove(button, 10, 10)
        verify(button.isHovered)
        compare(button.shadowOffset, 5)
        tryVerify(() => near(shadow.x, 5) && near(shadow.y, 5), 3000, "shadow at 5")

        mouseClick(button)
        compare(button.runs, 1)
        verify(button.isPressed)
        compare(button.shadowOffset, 1)
        compare(button.travel, 2)

        // Held down again: the face still comes back, and only the next
        // click, at the release, runs the action again.
        mousePress(button)
        tryCompare(button, "isPressed", false, 3000)
        tryVerify(() => near(button.background.transform[0].x, 0) && near(shadow.x, 5), 3000, "face back up")
        compare(button.runs, 1)
        mouseRelease(button)
        compare(button.runs, 2)
        verify(button.isPressed)
    }

    // Two clicks 0.1 s apart: two runs, and the face comes back up.
    function test_pressButtonQuickClicksRunTwice() {
        const button = createTemporaryObject(pressComponent, testCase)
        mouseClick(button)
        wait(100)
        mouseClick(button)
        compare(button.runs, 2)
        verify(button.isPressed)
        tryCompare(button, "isPressed", false, 3000)
        tryCompare(button.pendingReleases, "length", 0, 3000)
    }

    // Tab reaches it, Space and Return click it, the label is its name.
    function test_pressButtonKeyboard_data() {
        return [
            { tag: "press", component: pressComponent },
            { tag: "quiet", component: quietComponent },
        ]
    }
    function test_pressButtonKeyboard(data) {
        const button = createTemporaryObject(data.component, testCase)
        verify(button.activeFocusOnTab)
        compare(button.Accessible.name, button.text)
        button.forceActiveFocus()
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(button.runs, 3)
        tryCompare(findChild(button, "focusRing"), "opacity", 1, 2000)
    }

    // The size table, and the label alone when there is no symbol.
    function test_pressButtonMetrics_data() {
        return [
            { tag: "sm", size: PressButton.Sm, h: 12, v: 7, icon: 11, label: 12, symbol: "play.fill" },
            { tag: "md", size: PressButton.Md, h: 18, v: 10, icon: 12.5, label: 13.5, symbol: "play.fill" },
            { tag: "lg", size: PressButton.Lg, h: 24, v: 13, icon: 14, label: 15, symbol: "play.fill" },
            { tag: "md without icon", size: PressButton.Md, h: 18, v: 10, icon: 12.5, label: 13.5, symbol: "" },
        ]
    }
    function test_pressButtonMetrics(data) {
        const button = createTemporaryObject(pressComponent, testCase, { size: data.size, "icon.name": data.symbol })
        compare(button.leftPadding, data.h)
        compare(button.rightPadding, data.h)
        compare(button.topPadding, data.v)
        compare(button.bottomPadding, data.v)
        const text = findChild(button, "labelText")
        const symbol = findChild(button, "labelSymbol")
        compare(VondrelFonts.designSize(text.font), data.label)
        compare(text.font.weight, Font.DemiBold)
        compare(symbol.visible, data.symbol !== "")
        compare(symbol.width, data.icon)
        // No symbol, no gap: the text starts the row.
        compare(text.x, data.symbol !== "" ? data.icon + 7 : 0)
        compare(button.implicitWidth, text.x + text.implicitWidth + 2 * data.h)
    }

    // Label, outline and shadow colours by face and scheme.
    function test_pressButtonColours_data() {
        return [
            { tag: "violet light", face: VondrelColors.violet, dark: false, label: "white",
              outline: VondrelColors.ink, shadowOpacity: 1 },
            { tag: "mustard light", face: VondrelColors.mustard, dark: false, label: VondrelColors.ink,
              outline: VondrelColors.ink, shadowOpacity: 1 },
            { tag: "mustard dark", face: VondrelColors.mustard, dark: true, label: VondrelColors.nightInk,
              outline: VondrelColors.nightDivider, shadowOpacity: 0.5 },
            { tag: "tomato made apart, dark", face: VondrelColors.fromHex("E85D4D"), dark: true, label: "white",
              outline: VondrelColors.nightDivider, shadowOpacity: 0.5 },
        ]
    }
    function test_pressButtonColours(data) {
        const button = createTemporaryObject(pressComponent, testCase, { color: data.face, isDark: data.dark })
        verify(Qt.colorEqual(findChild(button, "labelText").color, data.label))
        const face = findChild(button, "face")
        verify(Qt.colorEqual(face.color, data.face))
        verify(Qt.colorEqual(face.children[0].border.color, data.outline))
        compare(face.children[0].border.width, 1.5)
        const shadow = findChild(button, "shadow")
        verify(Qt.colorEqual(shadow.color, VondrelColors.ink))
        compare(shadow.opacity, data.shadowOpacity)
    }

    function test_quietButtonFaces_data() {
        return [
            { tag: "light", dark: false, rest: "white", hovered: VondrelColors.paperDeep, text: VondrelColors.ink },
            { tag: "dark", dark: true, rest: VondrelColors.nightSurface, hovered: VondrelColors.nightCard, text: VondrelColors.nightInk },
        ]
    }
    function test_quietButtonFaces(data) {
        const button = createTemporaryObject(quietComponent, testCase, { isDark: data.dark })
        const face = findChild(button, "face")
        verify(Qt.colorEqual(face.color, data.rest))
        verify(Qt.colorEqual(findChild(button, "labelText").color, data.text))
        compare(findChild(button, "outline").opacity, 0.16)
        mouseMove(button, 5, 5)
        tryVerify(() => Qt.colorEqual(face.color, data.hovered), 3000, "hover face")
        mouseClick(button)
        compare(button.runs, 1)
        mouseMove(testCase, 590, 390)
        tryVerify(() => Qt.colorEqual(face.color, data.rest), 3000, "face back")
    }

    // The wrapped button shrinks while held and still gets its click.
    function test_springPressKeepsTheClick() {
        const button = createTemporaryObject(springComponent, testCase)
        mousePress(button)
        tryVerify(() => near(button.scale, 0.97) && near(button.transform[0].y, 1), 3000, "shrinks and drops")
        mouseRelease(button)
        compare(button.runs, 1)
        tryVerify(() => near(button.scale, 1) && near(button.transform[0].y, 0), 3000, "springs back")
    }

    function test_risoCardFaceAndShadow_data() {
        return [
            { tag: "light", dark: false, face: "white", opacity: 1, outline: VondrelColors.ink },
            { tag: "dark", dark: true, face: VondrelColors.nightCard, opacity: 0.6, outline: VondrelColors.nightDivider },
            { tag: "own face", dark: true, bg: VondrelColors.mustard, face: VondrelColors.mustard, opacity: 0.6,
              outline: VondrelColors.nightDivider },
        ]
    }
    function test_risoCardFaceAndShadow(data) {
        const properties = { isDark: data.dark }
        if (data.bg !== undefined)
            properties.bg = data.bg
        const card = createTemporaryObject(cardComponent, testCase, properties)
        verify(Qt.colorEqual(findChild(card, "face").color, data.face))
        const shadow = findChild(card, "shadow")
        verify(Qt.colorEqual(shadow.color, VondrelColors.violet))
        compare(shadow.opacity, data.opacity)
        compare(shadow.x, 4)
        const lifted = findChild(card, "lifted")
        const outline = lifted.children[lifted.children.length - 1]
        verify(Qt.colorEqual(outline.border.color, data.outline))
        compare(outline.border.width, 1.5)
    }

    // Hover lifts the card to (-1, -1) and its shadow to 5 from the resting
    // place; without `hover` nothing moves.
    function test_risoCardHover_data() {
        return [
            { tag: "hover", hover: true, lift: -1, shadow: 5 },
            { tag: "no hover", hover: false, lift: 0, shadow: 4 },
        ]
    }
    function test_risoCardHover(data) {
        const card = createTemporaryObject(cardComponent, testCase, { hover: data.hover })
        const lifted = findChild(card, "lifted")
        const shadow = findChild(card, "shadow")
        mouseMove(card, 80, 50)
        compare(card.isHovered, data.hover)
        tryVerify(() => near(lifted.x, data.lift) && near(lifted.y, data.lift), 3000, "lift")
        tryVerify(() => near(lifted.x + shadow.x, data.shadow), 3000, "shadow")
        mouseMove(testCase, 590, 390)
        tryVerify(() => near(lifted.x, 0) && near(shadow.x, 4), 3000, "back at rest")
    }

    // Content is clipped inside the rounded corners; the shadow is not.
    function test_risoCardClipsContentNotShadow() {
        const card = createTemporaryObject(cardComponent, testCase, { hover: false, borderWidth: 0 })
        const image = grabImage(testCase)
        const green = "#00ff00"
        verify(Qt.colorEqual(image.pixel(card.x + 80, card.y + 50), green), "middle is content")
        // The clip runs through the corners' arcs at 45 degrees.
        const inset = Math.ceil(14 * (1 - Math.SQRT1_2))
        verify(Qt.colorEqual(image.pixel(card.x + inset, card.y + inset), green), "inside the corner's arc")
        verify(Qt.colorEqual(image.pixel(card.x + 80, card.y + inset), green), "near the edge")
        verify(!Qt.colorEqual(image.pixel(card.x + 1, card.y + 1), green), "top left corner")
        verify(!Qt.colorEqual(image.pixel(card.x + 158, card.y + 98), green), "bottom right corner")
        verify(Qt.colorEqual(image.pixel(card.x + 162, card.y + 50), VondrelColors.violet), "shadow past the card")
    }

    function test_shadowAndBorderBySheme_data() {
        return [
            { tag: "light", dark: false, border: VondrelColors.ink },
            { tag: "dark", dark: true, border: VondrelColors.nightDivider },
        ]
    }
    function test_shadowAndBorderBySheme(data) {
        const holder = createTemporaryQmlObject(
            "import QtQuick; import VondrelCore; Rectangle { width: 80; height: 40; x: 20; y: 20;"
            + " property alias shadow: shadow; property alias border: border;"
            + " RisoShadow { id: shadow; color: VondrelColors.mustard; offset: 5; cornerRadius: 12 }"
            + " InkBorder { id: border; cornerRadius: 12; borderWidth: 2; isDark: " + data.dark + " } }", testCase)
        verify(Qt.colorEqual(holder.shadow.color, VondrelColors.mustard))
        compare(holder.shadow.x, 5)
        compare(holder.shadow.z, -1)
        verify(Qt.colorEqual(holder.border.border.color, data.border))
        // The stroke's centre line is the parent's edge.
        compare(holder.border.x, -1)
        compare(holder.border.radius, 13)
        holder.border.borderWidth = 0
        compare(holder.border.border.width, 0)
    }

    // The shadow's colour has no default.
    function test_shadowNeedsAColour() {
        let error = ""
        try {
            Qt.createQmlObject("import QtQuick; import VondrelCore; Item { RisoShadow {} }", testCase)
        } catch (e) {
            error = e.qmlErrors.map(item => item.message).join(" ")
        }
        verify(error.indexOf("color") >= 0, error)
    }

    function test_pillBadge_data() {
        return [
            { tag: "plain", shadow: false, dark: false, size: PillBadge.Md, outline: VondrelColors.ink,
              font: 10.5, h: 12, v: 5, ground: VondrelColors.tomato, text: "white" },
            { tag: "shadow", shadow: true, dark: false, size: PillBadge.Md, outline: VondrelColors.ink,
              font: 10.5, h: 12, v: 5, ground: VondrelColors.mustard, text: VondrelColors.ink },
            { tag: "shadow dark sm", shadow: true, dark: true, size: PillBadge.Sm, outline: VondrelColors.nightDivider,
              font: 9.5, h: 8, v: 3, ground: VondrelColors.mustard, text: VondrelColors.nightInk },
        ]
    }
    function test_pillBadge(data) {
        const badge = createTemporaryObject(pillComponent, testCase,
            { shadow: data.shadow, isDark: data.dark, size: data.size, color: data.ground, rotation: -4 })
        const caption = findChild(badge, "caption")
        compare(caption.text, "LIVE")
        compare(VondrelFonts.designSize(caption.font), data.font)
        compare(caption.font.weight, Font.Bold)
        fuzzyCompare(caption.font.letterSpacing, 0.8, 1 / 64)
        compare(caption.x, data.h)
        compare(caption.y, data.v)
        compare(badge.implicitWidth, caption.implicitWidth + 2 * data.h)
        verify(Qt.colorEqual(caption.color, data.text))
        const outline = findChild(badge, "outline")
        compare(outline.border.width, data.shadow ? 1.5 : 0)
        verify(Qt.colorEqual(outline.border.color, data.outline))
        const shadow = findChild(badge, "shadow")
        compare(shadow.visible, data.shadow)
        compare(shadow.x, 2)
        verify(Qt.colorEqual(shadow.color, data.outline))
        // Tilted as a whole, counter-clockwise: its top left corner sits
        // lower than its top right one.
        const left = badge.mapToItem(testCase, 0, 0)
        const right = badge.mapToItem(testCase, badge.width, 0)
        verify(left.y > right.y)
    }

    function test_sourcePill_data() {
        return [
            { tag: "Teams", source: "Teams", text: "Call", color: VondrelColors.tomato },
            { tag: "Voice", source: "Voice", text: "Memo", color: VondrelColors.violet },
            { tag: "EMAIL", source: "EMAIL", text: "Inbox", color: VondrelColors.mustard },
            { tag: "leading space", source: " memo", text: "Call", color: VondrelColors.tomato },
            { tag: "empty", source: "", text: "Call", color: VondrelColors.tomato },
        ]
    }
    function test_sourcePill(data) {
        const pill = createTemporaryQmlObject("import VondrelCore; SourcePill { source: \"" + data.source + "\" }", testCase)
        const caption = findChild(pill, "caption")
        compare(caption.text, data.text)
        verify(Qt.colorEqual(caption.color, data.color))
        verify(Qt.colorEqual(findChild(pill, "dot").color, data.color))
        const tint = findChild(pill, "tint")
        compare(Math.round(tint.color.a * 100), 8)
        compare(tint.radius, 4)
        compare(pill.implicitWidth, 8 + 5 + 5 + caption.implicitWidth + 8)
    }

    function test_eyebrowLabel_data() {
        return [
            { tag: "words", text: "Up next", shown: "UP NEXT" },
            { tag: "sharp s", text: "stra\u00dfe", shown: "STRASSE" },
        ]
    }
    function test_eyebrowLabel(data) {
        const label = createTemporaryQmlObject(
            "import VondrelCore; EyebrowLabel { text: \"" + data.text + "\"; color: VondrelColors.tomato }", testCase)
        const caption = findChild(label, "caption")
        compare(caption.text, data.shown)
        compare(label.text, data.text)
        compare(VondrelFonts.designSize(caption.font), 10)
        fuzzyCompare(caption.font.letterSpacing, 1.4, 1 / 64)
        verify(Qt.colorEqual(caption.color, VondrelColors.tomato))
    }
}
