import QtQuick
import QtQuick.Window
import QtTest
import VondrelCore

TestCase {
    id: testCase
    name: "DesignTokens"
    when: windowShown
    visible: true
    width: 400
    height: 400

    // Any warning (a broken binding, a missing type) fails the test.
    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: treeComponent
        Item {
            property alias middle: middle
            property alias leaf: leaf
            property alias other: other
            Item {
                id: middle
                Item {
                    id: leaf
                    readonly property real zoom: VondrelZoom.factor
                    readonly property font font: VondrelFonts.sans(13, Font.Normal, VondrelZoom.factor)
                }
            }
            Item {
                id: other
                VondrelZoom.factor: 1.5
            }
        }
    }

    Component {
        id: ringComponent
        Rectangle {
            x: 50
            y: 50
            width: 80
            height: 30
            property alias ring: ring
            VondrelFocusRing {
                id: ring
                cornerRadius: 9
            }
        }
    }

    function test_zoomIsInheritedAndDefaultsToOne() {
        const tree = createTemporaryObject(treeComponent, testCase)
        compare(tree.leaf.zoom, 1.0)

        tree.VondrelZoom.factor = 1.2
        compare(tree.leaf.zoom, 1.2)
        compare(VondrelFonts.designSize(tree.leaf.font), 13 * 1.2)

        // The nearest written value wins, and moving an item re-inherits.
        tree.middle.VondrelZoom.factor = 0.8
        compare(tree.leaf.zoom, 0.8)
        tree.leaf.parent = tree.other
        compare(tree.leaf.zoom, 1.5)
        tree.other.VondrelZoom.factor = 0.7
        compare(tree.leaf.zoom, 0.7)
    }

    function test_zoomOfAWindowReachesItsItems() {
        const window = createTemporaryQmlObject(
            "import QtQuick; import VondrelCore; Window { VondrelZoom.factor: 1.3; Item { objectName: 'inside' } }",
            testCase)
        const inside = window.contentItem.children[0]
        compare(inside.VondrelZoom.factor, 1.3)
    }

    function test_focusRingShowsAroundAFocusedControl() {
        const control = createTemporaryObject(ringComponent, testCase)
        const ring = control.ring
        verify(control.activeFocusOnTab)
        compare(ring.opacity, 0)
        // Centre line 3 points outside: a 2-point stroke from 4 points out.
        compare(ring.width, control.width + 8)
        compare(ring.x, -4)
        compare(ring.border.width, 2)
        verify(Qt.colorEqual(ring.border.color, VondrelColors.tomato))

        control.forceActiveFocus()
        verify(ring.focused)
        tryCompare(ring, "opacity", 1, 2000)
        control.focus = false
        testCase.forceActiveFocus()
        tryCompare(ring, "opacity", 0, 2000)
    }

    function test_tokensAreReachableFromQml() {
        verify(Qt.colorEqual(VondrelColors.fromHex("#E85D4D"), VondrelColors.tomato))
        compare(VondrelColors.speakerPalette.length, 4)
        const theme = createTemporaryQmlObject("import VondrelCore; VondrelTheme { scheme: VondrelTheme.Dark }", testCase)
        verify(Qt.colorEqual(theme.card, "#342c20"))
        verify(Qt.colorEqual(theme.speakerColor(5), VondrelColors.violet))
        compare(LantroveAnimation.quickSpring.response, 0.28)
        compare(LantroveAnimation.easeOut.duration, 250)
        verify(LantroveAnimation.standardSpring.spring > 0)
        compare(VondrelFonts.designSize(VondrelFonts.title), 14.5)
    }
}
