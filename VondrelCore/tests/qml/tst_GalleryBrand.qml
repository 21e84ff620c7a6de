import QtQuick
import QtTest
import VondrelCore
import "PixelChecks.js" as PixelChecks

// Renders the greeting, the mesh background, the logo mark and view, the
// dictionary card and the call-recording banner in both themes, saves a
// picture of each into the build folder's gallery/ for a reviewer, and reads
// the saved pictures back.
TestCase {
    id: testCase
    name: "GalleryBrand"
    when: windowShown
    visible: true
    width: 1500
    height: 700

    function init() {
        failOnWarning(/.*/)
    }

    component Cell: Rectangle {
        required property VondrelTheme theme
        width: 380
        height: 300
        color: theme.background
    }

    component ThemeRow: Row {
        id: themeRow
        property alias theme: rowTheme
        property alias greetingCell: greetingCell
        property alias meshCell: meshCell
        property alias markCell: markCell
        property alias cardCell: cardCell
        property alias bannerCell: bannerCell

        VondrelTheme { id: rowTheme }

        Cell {
            id: greetingCell
            theme: rowTheme
            width: 320
            TimeGreeting {
                x: 20; y: 20
                theme: rowTheme
                name: "Maya"
                now: new Date(2024, 2, 7, 9, 30)
            }
            TimeGreeting {
                x: 20; y: 160
                theme: rowTheme
                name: ""
                now: new Date(2024, 2, 7, 23, 10)
            }
        }
        Cell {
            id: meshCell
            theme: rowTheme
            width: 300
            MeshBackground {
                anchors.fill: parent
                theme: rowTheme
                variant: MeshBackground.A
                meshOpacity: 1
            }
        }
        Cell {
            id: markCell
            theme: rowTheme
            width: 160
            LantroveMark { x: 20; y: 20; size: 40; shadowColor: VondrelColors.tomato; shadowOffset: 3 }
            LantroveMark { x: 80; y: 20; size: 64 }
            VondrelLogoView { x: 20; y: 110; size: 128 }
        }
        Cell {
            id: cardCell
            theme: rowTheme
            DictionaryCard { x: 20; y: 30; tilt: -2; theme: rowTheme }
        }
        Cell {
            id: bannerCell
            theme: rowTheme
            CallRecordingBanner {
                x: 20; y: 30; width: 330
                theme: rowTheme
                isInbound: true
                callerLabel: "Maya Lindqvist"
            }
        }
    }

    Column {
        id: gallery
        ThemeRow { id: lightRow; theme.scheme: VondrelTheme.Light }
        ThemeRow { id: darkRow; theme.scheme: VondrelTheme.Dark }
    }

    // Shows a saved picture over the gallery, so its pixels can be read back.
    Image {
        id: reader
        z: 1
        cache: false
    }

    // Renders items on their own into the gallery folder.
    GalleryShots {
        id: shots
        test: testCase
    }

    function readBack(path: string) {
        reader.source = ""
        reader.source = "file://" + path
        tryCompare(reader, "status", Image.Ready)
        frames.rendered(reader)
        return grabImage(reader)
    }

    function test_brandPiecesInBothThemes() {
        frames.rendered(gallery)
        for (const [row, scheme] of [[lightRow, "light"], [darkRow, "dark"]]) {
            const back = row.theme.background
            // A bar of the shadowed mark, the same in both themes.
            const mark = readBack(shots.save(row.markCell, "brand-mark-" + scheme))
            verify(PixelChecks.near(mark.pixel(2, 2), back), scheme + " mark cell " + mark.pixel(2, 2))
            verify(PixelChecks.near(mark.pixel(20 + Math.floor(19 * 40 / 64), 20 + 48 * 40 / 64), VondrelColors.tomato),
                   scheme + " first bar")
            verify(PixelChecks.near(mark.pixel(20 + Math.floor(45 * 40 / 64), 20 + 48 * 40 / 64), VondrelColors.violet),
                   scheme + " third bar")

            const mesh = readBack(shots.save(row.meshCell, "brand-mesh-" + scheme))
            // 300 wide: the tomato blob's centre is at (60, 0.35 W - 0.1 H).
            const centre = mesh.pixel(60, Math.round(0.35 * 300 - 0.1 * 300))
            const lighter = centre.r + centre.g + centre.b > back.r + back.g + back.b
            compare(lighter, scheme === "dark", scheme + " mesh " + centre)

            for (const [cell, file] of [[row.greetingCell, "greeting"], [row.cardCell, "dictionary-card"],
                                        [row.bannerCell, "call-banner"]]) {
                const picture = readBack(shots.save(cell, "brand-" + file + "-" + scheme))
                verify(PixelChecks.near(picture.pixel(2, 2), back), scheme + " " + file + " " + picture.pixel(2, 2))
            }
        }
        shots.save(gallery, "brand-gallery")
    }
}
