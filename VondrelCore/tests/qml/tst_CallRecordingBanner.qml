import QtQuick
import QtTest
import VondrelCore
import "PixelChecks.js" as PixelChecks

TestCase {
    id: testCase
    name: "CallRecordingBanner"
    when: windowShown
    visible: true
    width: 500
    height: 300

    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: stageComponent
        Rectangle {
            property alias banner: banner
            width: 440
            height: 240
            color: "white"
            CallRecordingBanner {
                id: banner
                x: 20
                y: 20
                width: 380
                callerLabel: "+44 20 7946 0958"
            }
        }
    }

    SignalSpy { id: records; signalName: "record" }
    SignalSpy { id: dismissals; signalName: "dismiss" }

    function test_direction_data() {
        return [
            { tag: "inbound", inbound: true, text: "Inbound call" },
            { tag: "outgoing", inbound: false, text: "Outgoing call" },
        ]
    }

    function test_direction(data) {
        const banner = createTemporaryObject(stageComponent, testCase).banner
        banner.isInbound = data.inbound
        compare(findChild(banner, "direction").text, data.text)
        compare(findChild(banner, "caller").text, "+44 20 7946 0958")
        compare(findChild(banner, "question").text, "Record this call? Put the phone on speaker after answering.")
        compare(findChild(banner, "skipButton").text, "Skip")
        compare(findChild(banner, "recordButton").text, "\u25cf Record")
    }

    function test_colorsByScheme_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light, back: VondrelColors.paper, text: VondrelColors.ink,
              secondary: VondrelColors.inkSoft, card: "white", hairline: VondrelColors.hairline },
            { tag: "dark", scheme: VondrelTheme.Dark, back: VondrelColors.nightPaper, text: VondrelColors.nightInk,
              secondary: VondrelColors.nightInkSoft, card: VondrelColors.nightCard, hairline: VondrelColors.nightHairline },
        ]
    }

    function test_colorsByScheme(data) {
        const stage = createTemporaryObject(stageComponent, testCase)
        const banner = stage.banner
        banner.theme.scheme = data.scheme
        verify(Qt.colorEqual(findChild(banner, "card").color, data.back))
        verify(Qt.colorEqual(findChild(banner, "outline").border.color, data.hairline))
        verify(Qt.colorEqual(findChild(banner, "caller").color, data.text))
        verify(Qt.colorEqual(findChild(banner, "direction").color, data.secondary))
        verify(Qt.colorEqual(findChild(banner, "question").color, data.secondary))
        const skip = findChild(banner, "skipButton")
        verify(Qt.colorEqual(skip.contentItem.color, data.text))
        verify(Qt.colorEqual(skip.background.color, data.card))
        const record = findChild(banner, "recordButton")
        verify(Qt.colorEqual(record.contentItem.color, "white"))
        // Widths follow the labels (the row rounds them to whole points); only the height is fixed.
        compare(skip.height, 32)
        compare(record.height, 32)
        fuzzyCompare(skip.width, skip.contentItem.implicitWidth + 28, 0.5)
        fuzzyCompare(record.width, record.contentItem.implicitWidth + 32, 0.5)
        verify(skip.contentItem.implicitWidth > 10)

        frames.rendered(stage)
        const image = grabImage(stage)
        const right = banner.x + banner.width
        const middle = Math.round(banner.y + banner.height / 2)
        // The same solid red shadow in both schemes, past the right and bottom edges.
        verify(PixelChecks.near(image.pixel(right + 3, middle), VondrelColors.tomato), "shadow " + image.pixel(right + 3, middle))
        verify(PixelChecks.near(image.pixel(banner.x + 40, banner.y + banner.height + 3), VondrelColors.tomato), "shadow below")
        verify(PixelChecks.near(image.pixel(right + 7, middle), "white"), "past the shadow")
        // The card's own face, and the record button's red face.
        verify(PixelChecks.near(image.pixel(right - 6, middle), data.back), "face " + image.pixel(right - 6, middle))
        const face = record.mapToItem(stage, 4, record.height / 2)
        verify(PixelChecks.near(image.pixel(face.x, face.y), VondrelColors.tomato), "record button")
        const marker = findChild(banner, "callMarker").mapToItem(stage, 14, 14)
        verify(PixelChecks.near(image.pixel(marker.x, marker.y), VondrelColors.tomato), "call marker's dot")
    }

    function test_buttonsReportOnlyTheirOwnChoice() {
        const banner = createTemporaryObject(stageComponent, testCase).banner
        records.clear(); dismissals.clear()
        records.target = banner
        dismissals.target = banner
        const skip = findChild(banner, "skipButton")
        const record = findChild(banner, "recordButton")
        mouseClick(skip)
        compare(dismissals.count, 1)
        compare(records.count, 0)
        verify(banner.visible, "the card stays")
        mouseClick(record)
        compare(records.count, 1)
        compare(dismissals.count, 1)
        verify(banner.visible, "the card stays")
        // From the keyboard too, each button its own.
        record.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(records.count, 2)
        compare(dismissals.count, 1)
    }

    function test_longCallerKeepsTheButtonsAtTheEnds_data() {
        return [
            { tag: "short", label: "Mum" },
            { tag: "long", label: "Dr. Alexandria Konstantinopoulou-Vanderbilt, Department of Otorhinolaryngology" },
        ]
    }

    function test_longCallerKeepsTheButtonsAtTheEnds(data) {
        const banner = createTemporaryObject(stageComponent, testCase).banner
        banner.callerLabel = data.label
        frames.rendered(banner)
        const skip = findChild(banner, "skipButton")
        const record = findChild(banner, "recordButton")
        compare(skip.mapToItem(banner, 0, 0).x, 16)
        compare(record.mapToItem(banner, record.width, 0).x, banner.width - 16)
        const caller = findChild(banner, "caller")
        const marker = findChild(banner, "callMarker")
        compare(marker.mapToItem(banner, 0, 0).x, 16, "the marker stays at the left")
        compare(caller.mapToItem(banner, 0, 0).x, 16 + 28 + 10)
        verify(caller.mapToItem(banner, caller.width, 0).x <= banner.width - 16, "the label stays inside the card")
        compare(caller.truncated, data.label.length > 40)
    }
}
