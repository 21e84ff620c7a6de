import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The settings window's Privacy tab on the program's state: the permission
// rows as the system answers, the offline switch against a loopback
// stand-in of a remote host, and the controls that open other screens.
TestCase {
    id: testCase
    name: "SettingsPrivacy"
    when: windowShown
    visible: true
    width: 900
    height: 700

    Component {
        id: windowComponent
        Rectangle {
            property alias modals: modals
            width: testCase.width
            height: testCase.height
            MainWindowState { id: shownState }
            VondrelTheme { id: shownTheme }
            MainWindowModals {
                id: modals
                anchors.fill: parent
                windowState: shownState
                theme: shownTheme
            }
        }
    }

    SignalSpy { id: restartSpy; signalName: "restartOnboardingRequested" }

    readonly property OnboardingFlow flow: AppState.onboarding.flow

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        AppState.settings.setOfflineMode(false)
        for (const flag of ["showSettings", "showMCPConfig", "showNetworkActivity"])
            AppState.sheets[flag] = false
        restartSpy.clear()
        restartSpy.target = null
    }

    function openPrivacy() {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        AppState.sheets.showSettings = true
        tryCompare(window.modals.settingsSheet, "opened", true)
        const view = findChild(window.modals.settingsSheet.contentItem, "lantroveSettingsView")
        verify(view)
        mouseClick(findChild(view, "tab:privacy"))
        compare(view.selectedTab, "privacy")
        frames.rendered(view)
        return { window: window, view: view, tab: view.tabContent.item }
    }

    function clickInPage(view, item) {
        const top = item.mapToItem(view.page.contentItem, 0, 0).y
        view.page.contentY = Math.max(0, Math.min(top - 40, view.page.contentHeight - view.page.height))
        mouseClick(item)
    }

    // The resolver asks the test's sound server, which has a microphone
    // and a monitor source: both read granted once the tab has asked.
    function test_permissionsReadGrantedOnTheSoundServer() {
        flow.microphoneStatus = "notDetermined"
        flow.screenRecordingStatus = "notDetermined"
        const shown = openPrivacy()
        tryCompare(flow, "microphoneStatus", "granted", 5000)
        tryCompare(flow, "screenRecordingStatus", "granted", 5000)
        for (const name of ["microphoneStatus", "systemAudioStatus"]) {
            const icon = findChild(shown.tab, name)
            compare(icon.name, "checkmark.circle.fill", name)
            verify(Qt.colorEqual(icon.color, VondrelColors.mint), name)
        }
        compare(findChild(findChild(shown.tab, "systemAudioRow"), "rowSubtitle").text,
            "Your output device's monitor (audio only). Required for Zoom / Meet.")
    }

    function test_permissionRowsFollowTheAnswer_data() {
        return [
            { tag: "denied", status: "denied", icon: "xmark.circle", color: VondrelColors.tomato },
            { tag: "restricted", status: "restricted", icon: "xmark.circle", color: VondrelColors.tomato },
            { tag: "not determined", status: "notDetermined", icon: "questionmark.circle.fill" },
        ]
    }

    function test_permissionRowsFollowTheAnswer(data) {
        const shown = openPrivacy()
        tryCompare(flow, "microphoneStatus", "granted", 5000)
        tryCompare(flow, "screenRecordingStatus", "granted", 5000)
        flow.microphoneStatus = data.status
        flow.screenRecordingStatus = data.status
        for (const name of ["microphoneStatus", "systemAudioStatus"]) {
            const icon = findChild(shown.tab, name)
            compare(icon.name, data.icon, name)
            verify(Qt.colorEqual(icon.color, data.color ?? shown.view.theme.textTertiary), name)
        }
    }

    function test_offlineSwitchBlocksTheNextRequestAndIsKept() {
        const shown = openPrivacy()
        const toggle = findChild(findChild(shown.tab, "offlineRow"), "toggle")
        compare(toggle.checked, false)
        compare(networkLogs.postToRemoteHost("api.anthropic.com", "/v1/messages", "{}"), 200)
        clickInPage(shown.view, toggle)
        verify(AppState.settings.isOfflineMode)
        verify(toggle.checked)
        compare(networkLogs.postToRemoteHost("api.anthropic.com", "/v1/messages", "{}"), -1)
        verify(keyCards.offlineModeOfNewState(), "a new program on the same settings starts offline")
        mouseClick(toggle)
        verify(!AppState.settings.isOfflineMode)
        compare(networkLogs.postToRemoteHost("api.anthropic.com", "/v1/messages", "{}"), 200)
        verify(!keyCards.offlineModeOfNewState())
    }

    function test_configureRaisesTheMCPSheetOverTheOpenSettings() {
        const shown = openPrivacy()
        clickInPage(shown.view, findChild(shown.tab, "configureMCPButton"))
        tryCompare(AppState.sheets, "showMCPConfig", true)
        tryCompare(shown.window.modals.mcpConfigSheet, "opened", true)
        verify(AppState.sheets.showSettings)
        verify(shown.window.modals.settingsSheet.opened)
    }

    function test_viewLogClosesFirstThenRaisesTheLog() {
        const shown = openPrivacy()
        const pressed = Date.now()
        clickInPage(shown.view, findChild(shown.tab, "viewLogButton"))
        compare(AppState.sheets.showSettings, false)
        compare(AppState.sheets.showNetworkActivity, false)
        tryCompare(AppState.sheets, "showNetworkActivity", true, 3000)
        verify(Date.now() - pressed >= 300, "raised " + (Date.now() - pressed) + " ms after the press")
    }

    // The host asks before anything restarts; the tab only asks the host.
    function test_restartAsksTheHost() {
        const shown = openPrivacy()
        restartSpy.target = shown.view
        const completed = AppState.onboarding.hasCompletedOnboarding
        clickInPage(shown.view, findChild(shown.tab, "restartOnboardingButton"))
        compare(restartSpy.count, 1)
        compare(AppState.onboarding.hasCompletedOnboarding, completed)
        verify(AppState.sheets.showSettings)
    }

    function test_exportIsShownDisabled() {
        const shown = openPrivacy()
        const button = findChild(shown.tab, "exportButton")
        verify(!button.enabled)
        compare(button.text, "Export\u2026")
    }
}
