import QtQuick
import QtTest
import VondrelCore

TestCase {
    id: testCase
    name: "TimeGreeting"
    when: windowShown
    visible: true
    width: 500
    height: 200

    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: greetingComponent
        TimeGreeting {
            name: "Maya"
        }
    }

    function at(hour: int, minute: int): date {
        return new Date(2024, 2, 7, hour, minute)
    }

    function test_greetingByHour_data() {
        return [
            { tag: "04:59", hour: 4, minute: 59, greeting: "Up late" },
            { tag: "05:00", hour: 5, minute: 0, greeting: "Good morning" },
            { tag: "11:59", hour: 11, minute: 59, greeting: "Good morning" },
            { tag: "12:00", hour: 12, minute: 0, greeting: "Good afternoon" },
            { tag: "16:59", hour: 16, minute: 59, greeting: "Good afternoon" },
            { tag: "17:00", hour: 17, minute: 0, greeting: "Good evening" },
            { tag: "20:59", hour: 20, minute: 59, greeting: "Good evening" },
            { tag: "21:00", hour: 21, minute: 0, greeting: "Up late" },
            { tag: "23:59", hour: 23, minute: 59, greeting: "Up late" },
            { tag: "00:30", hour: 0, minute: 30, greeting: "Up late" },
        ]
    }

    function test_greetingByHour(data) {
        const greeting = createTemporaryObject(greetingComponent, testCase, { now: at(data.hour, data.minute) })
        compare(findChild(greeting, "greetingLine").text, data.greeting + ",")
        compare(findChild(greeting, "nameText").text, "Maya")
    }

    function test_colorsAndFontByScheme_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light, ink: VondrelColors.ink },
            { tag: "dark", scheme: VondrelTheme.Dark, ink: VondrelColors.nightInk },
        ]
    }

    function test_colorsAndFontByScheme(data) {
        const greeting = createTemporaryObject(greetingComponent, testCase, { now: at(9, 0) })
        greeting.theme.scheme = data.scheme
        const line = findChild(greeting, "greetingLine")
        const name = findChild(greeting, "nameText")
        const stop = findChild(greeting, "fullStop")
        verify(Qt.colorEqual(line.color, data.ink), "greeting " + line.color)
        verify(Qt.colorEqual(stop.color, data.ink), "full stop " + stop.color)
        verify(Qt.colorEqual(name.color, VondrelColors.tomato), "name " + name.color)
        for (const text of [line, name, stop]) {
            compare(VondrelFonts.designSize(text.font), 36)
            verify(text.font.italic)
        }
        // The name line sits 4 points under the greeting.
        compare(name.parent.y, line.height + 4)
        // The full stop follows the name with no gap.
        compare(stop.x, name.width)
        verify(name.width > 0)
    }

    function test_emptyNameLeavesOnlyTheFullStop() {
        const greeting = createTemporaryObject(greetingComponent, testCase, { name: "", now: at(9, 0) })
        const name = findChild(greeting, "nameText")
        compare(name.width, 0)
        compare(findChild(greeting, "fullStop").x, 0)
        compare(findChild(greeting, "fullStop").text, ".")
    }
}
