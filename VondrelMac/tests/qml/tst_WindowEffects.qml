import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The shared level rows and the two effects of the main window.
TestCase {
    id: testCase
    name: "WindowEffects"
    when: windowShown
    visible: true
    width: 400
    height: 200

    VondrelTheme {
        id: lightTheme
        scheme: VondrelTheme.Light
    }

    Component {
        id: dotComponent
        Rectangle {
            id: pulsing
            width: 12
            height: 12
            radius: 6
            color: "red"
            PulseAnimation on opacity { dot: pulsing }
        }
    }

    Component {
        id: titleComponent
        Item {
            id: holder
            property bool renaming: false
            readonly property alias shimmer: shimmer
            width: 200
            height: 30
            Text {
                id: title
                text: "Weekly sync"
                font.pixelSize: 20
            }
            TitleRenameShimmer {
                id: shimmer
                anchors.fill: title
                title: title
                isActive: holder.renaming
            }
        }
    }

    Component {
        id: rowsComponent
        Column {
            readonly property alias compact: compact
            readonly property alias large: large
            CompactWaveformView {
                id: compact
                width: 300
                height: 80
                theme: lightTheme
            }
            WaveformView {
                id: large
                width: 300
                height: 56
                theme: lightTheme
            }
        }
    }

    function test_pulseKeepsCycling() {
        const dot = createTemporaryObject(dotComponent, testCase)
        // Down to 0.4 and back up, twice: the animation does not stop after
        // one cycle.
        for (let cycle = 0; cycle < 2; ++cycle) {
            tryVerify(() => dot.opacity < 0.45, 5000, "fades in cycle " + cycle)
            tryVerify(() => dot.opacity > 0.95, 5000, "returns in cycle " + cycle)
        }
        verify(dot.opacity >= 0.4 - 1e-6)
    }

    function test_pulseRestsWhileItsDotIsHidden() {
        const dot = createTemporaryObject(dotComponent, testCase)
        tryVerify(() => dot.opacity < 0.9, 5000, "breathes while shown")
        dot.visible = false
        verify(frames.rendered(testCase))
        const rested = dot.opacity
        compare(frames.framesWithin(testCase, 1000), 0, "a hidden dot asks for no frames")
        compare(dot.opacity, rested)
        dot.visible = true
        tryVerify(() => dot.opacity < 0.45, 5000, "breathes again once shown")
        tryVerify(() => dot.opacity > 0.95, 5000, "and returns")
    }

    function test_shimmerPassesOnlyOnFalseToTrue() {
        const holder = createTemporaryObject(titleComponent, testCase)
        const shimmer = holder.shimmer
        compare(shimmer.shimmerPhase, -1.0)
        verify(!shimmer.visible)

        holder.renaming = true
        verify(shimmer.visible)
        verify(shimmer.isPassing)
        verify(shimmer.shimmerPhase >= -0.5 && shimmer.shimmerPhase < 1.5)
        tryCompare(shimmer, "shimmerPhase", 1.5)
        tryCompare(shimmer, "isPassing", false)

        // Ending the rename hides the band and leaves the phase alone.
        holder.renaming = false
        verify(!shimmer.visible)
        compare(shimmer.shimmerPhase, 1.5)

        // A second rename lights the title again.
        holder.renaming = true
        verify(shimmer.isPassing)
        verify(shimmer.shimmerPhase < 1.5)
        // Ending it mid-pass removes the overlay at once.
        holder.renaming = false
        verify(!shimmer.visible)
    }

    function test_shimmerMadeDuringARenameWaits() {
        const holder = createTemporaryObject(titleComponent, testCase, {renaming: true})
        const shimmer = holder.shimmer
        verify(shimmer.visible)
        verify(!shimmer.isPassing)
        compare(shimmer.shimmerPhase, -1.0)
    }

    function test_rowsPickTheirStyleAndPaint() {
        const rows = createTemporaryObject(rowsComponent, testCase)
        verify(rows.compact.compact)
        verify(!rows.large.compact)
        const levels = []
        for (let i = 0; i < 30; ++i)
            levels.push(1.0)
        rows.compact.levels = levels
        compare(rows.compact.levels.length, 30)
        frames.rendered(rows.compact)
        const image = grabImage(rows.compact)
        // The first bar (x 0 to 4, 72 high) is lit; the gap after it shows
        // the surface.
        verify(Qt.colorEqual(image.pixel(8, 40), lightTheme.surface), image.pixel(8, 40) + " " + lightTheme.surface)
        verify(!Qt.colorEqual(image.pixel(2, 40), lightTheme.surface), "bar drawn")
        rows.compact.isPaused = true
        verify(rows.compact.isPaused)
    }
}
