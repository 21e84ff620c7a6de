import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The menu items of the settings window and the two sheets on the program's
// window, and the question both onboarding items ask before onboarding
// starts again.
TestCase {
    id: testCase
    name: "MenuItems"
    when: windowShown

    property ApplicationWindow window: null

    function init() {
        // Offscreen windows cannot pass size limits on; anything else fails.
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        frames.rendered(window.contentItem)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => findChild(window.contentView, "mainWindowModals") !== null)
    }

    function cleanup() {
        for (const flag of ["showMCPConfig", "showSettings", "showSpeakerManager", "showRestartOnboardingConfirmation"])
            AppState.sheets[flag] = false
        AppState.onboarding.resetOnboarding()
        frames.dispose(window)
        window = null
    }

    function menuItem(menuIndex, commandId) {
        const menu = window.menuBar.menuAt(menuIndex)
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).objectName === commandId)
                return menu.itemAt(i)
        }
        fail("no menu item " + commandId)
    }

    function modal(name) {
        const found = findChild(window.contentView, name)
        verify(found, name)
        return found
    }

    function test_itemsOpenTheirScreens_data() {
        return [
            { tag: "Settings…", menu: 0, id: "settings", flag: "showSettings", sheet: "settingsSheet", shortcut: "Ctrl+," },
            { tag: "Learned Speakers…", menu: 3, id: "learnedSpeakers", flag: "showSpeakerManager", sheet: "speakerManagerSheet",
              view: "speakerManagerView" },
            { tag: "MCP Server…", menu: 3, id: "mcpServer", flag: "showMCPConfig", sheet: "mcpConfigSheet",
              shortcut: "Ctrl+Alt+P", view: "mcpConfigView" },
        ]
    }

    function test_itemsOpenTheirScreens(data) {
        const item = menuItem(data.menu, data.id)
        verify(item.enabled)
        compare(item.text, MenuCommands.title(data.id))
        const sheet = modal(data.sheet)
        item.triggered()
        compare(AppState.sheets[data.flag], true)
        tryCompare(sheet, "opened", true)
        if (data.view !== undefined)
            verify(findChild(sheet.contentItem, data.view), data.view)
        AppState.sheets[data.flag] = false
        tryCompare(sheet, "visible", false)
        if (data.shortcut !== undefined) {
            window.requestActivate()
            keySequence(data.shortcut)
            tryCompare(AppState.sheets, data.flag, true)
            tryCompare(sheet, "opened", true)
        }
    }

    function restartAlert() {
        return modal("restartOnboardingAlert")
    }

    function ask(menu, id) {
        menuItem(menu, id).triggered()
        const alert = restartAlert()
        tryCompare(alert, "opened", true)
        // Laid out before anything clicks its buttons.
        frames.rendered(alert.contentItem)
        compare(findChild(alert.contentItem, "alertTitle").text, "Restart onboarding?")
        compare(findChild(alert.contentItem, "alertMessage").text,
            "The set-up step will choose the transcription quality and summary model again and download their models.")
        return alert
    }

    function firstRunShows() {
        return findChild(window.contentView, "onboardingSlot").item !== null
            && findChild(window.contentView, "mainLayout") === null
    }

    function test_cancelChangesNothing_data() {
        return [
            { tag: "Reset Onboarding… with Cancel", menu: 3, id: "resetOnboarding", close: alert => mouseClick(findChild(alert.contentItem, "alertCancelButton")) },
            { tag: "Restart Onboarding with Escape", menu: 5, id: "restartOnboarding", close: alert => keyClick(Qt.Key_Escape) },
            { tag: "Return (focus on Cancel)", menu: 5, id: "restartOnboarding", close: alert => keyClick(Qt.Key_Return) },
        ]
    }

    function test_cancelChangesNothing(data) {
        AppState.sheets.showSpeakerManager = true
        const step = AppState.onboarding.flow.currentStep
        const alert = ask(data.menu, data.id)
        verify(AppState.onboarding.hasCompletedOnboarding, "asking changes nothing")
        data.close(alert)
        tryCompare(alert, "visible", false)
        compare(AppState.sheets.showRestartOnboardingConfirmation, false)
        verify(AppState.onboarding.hasCompletedOnboarding)
        verify(!firstRunShows())
        compare(layouts.storedSetting("vondrel.didFinishOnboarding"), "true")
        compare(AppState.onboarding.flow.currentStep, step)
        verify(AppState.sheets.showSpeakerManager, "the open sheet stays")
    }

    function test_confirmShowsTheFirstRunWindow_data() {
        return [
            { tag: "Reset Onboarding…", menu: 3, id: "resetOnboarding" },
            { tag: "Restart Onboarding", menu: 5, id: "restartOnboarding" },
        ]
    }

    function test_confirmShowsTheFirstRunWindow(data) {
        AppState.sheets.showMCPConfig = true
        tryCompare(modal("mcpConfigSheet"), "opened", true)
        const alert = ask(data.menu, data.id)
        verify(alert.z > modal("mcpConfigSheet").z, "the question stands over the open sheet")
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        tryVerify(() => firstRunShows(), 5000, "the first-run window shows")
        verify(!AppState.onboarding.hasCompletedOnboarding)
        compare(layouts.storedSetting("vondrel.didFinishOnboarding"), "")
        compare(AppState.sheets.showRestartOnboardingConfirmation, false)
        compare(AppState.sheets.showMCPConfig, false, "the sheet does not come back after the first run")
        tryCompare(alert, "visible", false)
    }

    // Asked twice before answering, one question; restarted twice, the state
    // a single restart gives.
    function test_twiceEqualsOnce() {
        menuItem(3, "resetOnboarding").triggered()
        const alert = ask(5, "restartOnboarding")
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        tryVerify(() => firstRunShows())
        tryCompare(alert, "visible", false)
        const once = {
            step: AppState.onboarding.flow.currentStep,
            completed: AppState.onboarding.hasCompletedOnboarding,
            stored: layouts.storedSetting("vondrel.didFinishOnboarding"),
            tier: layouts.storedSetting("vondrel.transcriptionTier"),
            model: layouts.storedSetting("vondrel.aiSummaryModel"),
        }
        // From the first-run window the question shows over it.
        const again = ask(5, "restartOnboarding")
        mouseClick(findChild(again.contentItem, "alertAcceptButton"))
        tryCompare(again, "visible", false)
        verify(firstRunShows())
        compare({
            step: AppState.onboarding.flow.currentStep,
            completed: AppState.onboarding.hasCompletedOnboarding,
            stored: layouts.storedSetting("vondrel.didFinishOnboarding"),
            tier: layouts.storedSetting("vondrel.transcriptionTier"),
            model: layouts.storedSetting("vondrel.aiSummaryModel"),
        }, once)
    }

    // The settings window's "Restart…" asks the same question over it.
    function test_theSettingsRestartAsksFirst_data() {
        return [
            { tag: "Cancel", accept: false },
            { tag: "Restart", accept: true },
        ]
    }

    function test_theSettingsRestartAsksFirst(data) {
        AppState.sheets.showSettings = true
        const sheet = modal("settingsSheet")
        tryCompare(sheet, "opened", true)
        const view = findChild(sheet.contentItem, "lantroveSettingsView")
        verify(view)
        mouseClick(findChild(view, "tab:privacy"))
        let button = null
        tryVerify(() => view.tabContent.item && (button = findChild(view.tabContent.item, "restartOnboardingButton")) !== null)
        frames.rendered(view)
        view.page.contentY = Math.max(0, Math.min(button.mapToItem(view.page.contentItem, 0, 0).y - 40,
            view.page.contentHeight - view.page.height))
        mouseClick(button)
        const alert = restartAlert()
        tryCompare(alert, "opened", true)
        frames.rendered(alert.contentItem)
        verify(AppState.onboarding.hasCompletedOnboarding, "asking changes nothing")
        mouseClick(findChild(alert.contentItem, data.accept ? "alertAcceptButton" : "alertCancelButton"))
        tryCompare(alert, "visible", false)
        if (data.accept) {
            tryVerify(() => firstRunShows(), 5000, "the first-run window shows")
            compare(AppState.sheets.showSettings, false, "the settings do not come back after the first run")
        } else {
            verify(AppState.onboarding.hasCompletedOnboarding)
            verify(!firstRunShows())
            verify(AppState.sheets.showSettings, "the settings stay open")
        }
    }

    // View → Toggle Offline Mode carries a check mark that follows the mode,
    // whoever changes it, and the header says "Offline" while it is on.
    function test_offlineModeIsShownInTheMenuAndTheHeader() {
        const item = menuItem(3, "toggleOfflineMode")
        const chip = findChild(window.contentView, "offlineModeChip")
        verify(chip, "offlineModeChip")
        verify(item.checkable)
        const before = AppState.settings.isOfflineMode
        compare(item.checked, before)
        for (const on of [!before, before]) {
            item.triggered()
            compare(AppState.settings.isOfflineMode, on)
            tryCompare(item, "checked", on)
            tryCompare(chip, "visible", on)
        }
        // Switched elsewhere (the network page's switch), the menu follows.
        AppState.settings.toggleOfflineMode()
        tryCompare(item, "checked", !before)
        tryCompare(chip, "visible", !before)
        compare(findChild(chip, "offlineModeLabel").text, "Offline")
        AppState.settings.setOfflineMode(false)
        tryCompare(chip, "visible", false)
    }
}
