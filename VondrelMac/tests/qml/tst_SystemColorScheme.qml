import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The System theme follows the desktop's settings portal on the test session
// bus; without one the window stays light.
TestCase {
    id: testCase
    name: "SystemColorScheme"
    when: windowShown

    property var window: null

    function init() {
        AppState.settings.themeMode = "System"
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        frames.rendered(window.contentItem)
    }

    function cleanup() {
        portals.stop()
        tryCompare(AppState.settings, "systemIsDark", false)
        frames.dispose(window)
        window = null
        AppState.settings.themeMode = "System"
    }

    function test_noPortalIsLight() {
        verify(!AppState.settings.systemIsDark)
        verify(!window.isDark)
        compare(window.color, window.theme.background)
        verify(!window.theme.isDark)
    }

    function test_portalSwitchesTheWindowToDarkAndBack() {
        verify(portals.start(0))
        const light = String(window.color)
        portals.setColorScheme(1)
        tryCompare(window, "isDark", true)
        verify(String(window.color) !== light, "the window repaints in the dark scheme")
        // "Prefer light" and "no preference" are both light.
        portals.setColorScheme(2)
        tryCompare(window, "isDark", false)
        compare(String(window.color), light)
        portals.setColorScheme(1)
        tryCompare(window, "isDark", true)
        portals.setColorScheme(0)
        tryCompare(window, "isDark", false)
    }

    // A portal already dark when it appears; the chosen themes win over it.
    function test_chosenThemesWinOverThePortal() {
        verify(portals.start(1))
        tryCompare(window, "isDark", true)
        AppState.settings.themeMode = "Day"
        verify(!window.isDark)
        AppState.settings.themeMode = "Night"
        verify(window.isDark)
        AppState.settings.themeMode = "System"
        verify(window.isDark)
        portals.stop()
        tryCompare(window, "isDark", false)
    }
}
