import QtQuick
import QtTest
import VondrelCore

// Each control in the light and the dark scheme, at rest, hovered and
// pressed where it has those states, saved into the build's gallery folder
// and read back.
TestCase {
    id: testCase
    name: "GalleryControls"
    when: windowShown
    visible: true
    width: 900
    height: 700

    function init() {
        failOnWarning(/.*/)
    }

    GalleryShots {
        id: shots
        test: testCase
    }

    component Cell: Rectangle {
        property bool dark: false
        width: 220
        height: 90
        color: dark ? VondrelColors.nightPaper : VondrelColors.paper
    }

    Column {
        id: sheet
        y: 10
        spacing: 10
        Repeater {
            id: schemes
            model: [false, true]
            Flow {
                id: scheme
                required property bool modelData
                width: testCase.width
                spacing: 10
                property alias press: press
                property alias pressed: pressed
                property alias quiet: quiet
                property alias springy: springy
                property alias card: card
                property alias badges: badges
                property alias labels: labels
                Cell {
                    dark: scheme.modelData
                    PressButton { id: press; x: 16; y: 16; text: "Record"; icon.name: "mic.fill"; color: VondrelColors.tomato; isDark: scheme.modelData }
                }
                Cell {
                    dark: scheme.modelData
                    PressButton { id: pressed; x: 16; y: 16; text: "Export"; color: VondrelColors.mustard; size: PressButton.Lg; isDark: scheme.modelData; isPressed: true }
                }
                Cell {
                    dark: scheme.modelData
                    QuietButton { id: quiet; x: 16; y: 16; text: "Import"; icon.name: "folder"; isDark: scheme.modelData }
                }
                Cell {
                    dark: scheme.modelData
                    QuietButton {
                        id: springy
                        x: 16; y: 16; text: "Hold me"; icon.name: "record.circle"; isDark: scheme.modelData
                        SpringPressModifier {}
                    }
                }
                Cell {
                    dark: scheme.modelData
                    height: 120
                    RisoCard {
                        id: card
                        x: 16; y: 16; width: 180; height: 80
                        shadowColor: VondrelColors.tomato; offset: 4; cornerRadius: 14; borderWidth: 1.5
                        isDark: scheme.modelData
                        Column {
                            x: 14; y: 12; spacing: 6
                            EyebrowLabel { text: "Up next"; color: VondrelColors.tomato }
                            Text { text: "Weekly sync"; font: VondrelFonts.serifItalic(18, 1); color: scheme.modelData ? VondrelColors.nightInk : VondrelColors.ink }
                        }
                    }
                }
                Cell {
                    id: badges
                    dark: scheme.modelData
                    Row {
                        x: 16; y: 20; spacing: 10
                        PillBadge { label: "live"; color: VondrelColors.tomato; size: PillBadge.Sm; isDark: scheme.modelData }
                        PillBadge { label: "new"; color: VondrelColors.mustard; shadow: true; rotation: -4; isDark: scheme.modelData }
                    }
                    Row {
                        x: 16; y: 54; spacing: 6
                        SourcePill { source: "zoom" }
                        SourcePill { source: "voice" }
                        SourcePill { source: "email" }
                    }
                }
                Cell {
                    id: labels
                    dark: scheme.modelData
                    Row {
                        x: 16; y: 30; spacing: 8
                        Repeater {
                            model: ["play.fill", "pause.fill", "mic", "calendar", "gearshape", "magnifyingglass", "sparkles"]
                            SymbolIcon {
                                required property string modelData
                                name: modelData; width: 18; height: 18
                                color: scheme.modelData ? VondrelColors.nightInk : VondrelColors.ink
                            }
                        }
                    }
                }
            }
        }
    }

    function shoot(item, name, dark, probe, expected) {
        const path = shots.save(item.parent, name + (dark ? "-dark" : "-light"))
        const corner = shots.read(path, 2, 2)
        verify(Qt.colorEqual(corner, dark ? VondrelColors.nightPaper : VondrelColors.paper), name + " corner " + corner)
        if (probe) {
            const pixel = shots.read(path, probe.x, probe.y)
            verify(Qt.colorEqual(pixel, expected), name + " probe " + pixel)
        }
    }

    // Whether the control's springs and colour have reached where its state
    // sends them: its shadow and travel, its lift, its face.
    function settled(control) {
        const near = (shown, target) => shown === undefined || Math.abs(shown - target) < 0.02
        return near(control.shownShadowOffset, control.shadowOffset) && near(control.shownTravel, control.travel)
            && near(control.shownLift, control.lift)
            && (!control.background || control.background.color === undefined
                || Qt.colorEqual(control.background.color, control.face))
    }

    function hoverOver(control) {
        mouseMove(control, 4, control.height / 2)
        tryVerify(() => control.isHovered, 2000, "hovered")
        tryVerify(() => settled(control), 3000, "the springs settle")
    }

    function test_controlsInBothSchemes() {
        for (let i = 0; i < 2; ++i) {
            const row = schemes.itemAt(i)
            for (const control of [row.press, row.pressed, row.quiet, row.springy, row.card])
                tryVerify(() => settled(control), 3000, "at rest")
        }
        verify(frames.rendered(sheet))
        for (let i = 0; i < 2; ++i) {
            const row = schemes.itemAt(i)
            const dark = i === 1
            // Left of the label, inside the face.
            const facePoint = Qt.point(16 + 6, 16 + row.press.height / 2)
            shoot(row.press, "press-button", dark, facePoint, VondrelColors.tomato)
            shoot(row.pressed, "press-button-pressed", dark,
                  Qt.point(16 + 2 + 6, 16 + 2 + row.pressed.height / 2), VondrelColors.mustard)
            shoot(row.quiet, "quiet-button", dark, Qt.point(16 + 4, 16 + row.quiet.height / 2),
                  dark ? VondrelColors.nightSurface : "white")
            shoot(row.card, "riso-card", dark, Qt.point(16 + 170, 16 + 40),
                  dark ? VondrelColors.nightCard : "white")
            shoot(row.badges.children[0], "badges", dark)
            shoot(row.labels.children[0], "symbols", dark)

            hoverOver(row.press)
            shoot(row.press, "press-button-hover", dark, facePoint, VondrelColors.tomato)
            hoverOver(row.quiet)
            shoot(row.quiet, "quiet-button-hover", dark, Qt.point(16 + 4, 16 + row.quiet.height / 2),
                  dark ? VondrelColors.nightCard : VondrelColors.paperDeep)
            hoverOver(row.card)
            shoot(row.card, "riso-card-hover", dark, Qt.point(16 + 170, 16 + 40),
                  dark ? VondrelColors.nightCard : "white")
            // Held down: the spring press shrinks it about its centre.
            mousePress(row.springy)
            tryVerify(() => Math.abs(row.springy.scale - 0.97) < 0.005, 3000, "held")
            shoot(row.springy, "spring-press-held", dark)
            mouseRelease(row.springy)
            mouseMove(testCase, testCase.width - 2, testCase.height - 2)
        }
        shots.save(sheet, "controls")
    }
}
