import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The settings window's General tab on the program's state: what each
// control stores, the folder change with its notice, and the shortcut list.
TestCase {
    id: testCase
    name: "SettingsGeneral"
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

    // Answers the folder panel with `answer` (an empty URL cancels) and keeps
    // what the panel was asked to show.
    QtObject {
        id: scriptedChooser
        property url answer
        property string title
        property string acceptLabel
        property int asked: 0
        function choose(title, acceptLabel, done) {
            scriptedChooser.title = title
            scriptedChooser.acceptLabel = acceptLabel
            asked += 1
            done(answer)
        }
    }

    property string originalFolder

    function initTestCase() {
        originalFolder = AppState.settings.recordingsFolderPath
    }

    function init() {
        failOnWarning(/.*/)
        scriptedChooser.asked = 0
        chats.reset()
    }

    function cleanup() {
        AppState.sheets.showSettings = false
        AppState.sheets.alertMessage = ""
        if (AppState.settings.recordingsFolderPath !== originalFolder)
            verify(AppState.settings.changeRecordingsFolder(originalFolder))
        AppState.settings.themeMode = "System"
        AppState.settings.accentColorName = "coral"
    }

    function openGeneral() {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        AppState.sheets.showSettings = true
        tryCompare(window.modals.settingsSheet, "opened", true)
        const view = findChild(window.modals.settingsSheet.contentItem, "lantroveSettingsView")
        verify(view)
        view.folderChooser = scriptedChooser
        compare(view.selectedTab, "general")
        frames.rendered(view)
        return view
    }

    // Scrolls the page until `item` is in view, then clicks it.
    function clickInPage(view, item) {
        const top = item.mapToItem(view.page.contentItem, 0, 0).y
        view.page.contentY = Math.max(0, Math.min(top - 40, view.page.contentHeight - view.page.height))
        mouseClick(item)
    }

    function test_themeSegmentsStoreTheirLabel_data() {
        return [
            { tag: "Day", label: "Day" },
            { tag: "Night", label: "Night" },
            { tag: "System", label: "System" },
            // Pressing the selected option stores it again.
            { tag: "Day twice", label: "Day", first: "Day" },
        ]
    }

    function test_themeSegmentsStoreTheirLabel(data) {
        AppState.settings.themeMode = data.first ?? (data.label === "System" ? "Night" : "System")
        const view = openGeneral()
        const segment = findChild(view, "themeSegment:" + data.label)
        clickInPage(view, segment)
        compare(AppState.settings.themeMode, data.label)
        compare(layouts.storedSetting("vondrel.themeMode"), data.label)
        verify(segment.isSelected)
        // The capsule eases over to ink.
        tryVerify(() => Qt.colorEqual(findChild(segment, "capsule").color, VondrelColors.ink))
        for (const other of ["System", "Day", "Night"].filter(label => label !== data.label))
            verify(!findChild(view, "themeSegment:" + other).isSelected, other)
    }

    function test_accentSwatches_data() {
        return [
            { tag: "mint", stored: "mint", selected: "mint" },
            { tag: "coral", stored: "coral", selected: "coral" },
            { tag: "an unknown name", stored: "teal", selected: "" },
        ]
    }

    function test_accentSwatches(data) {
        AppState.settings.accentColorName = data.stored
        const view = openGeneral()
        for (const name of ["coral", "violet", "mustard", "mint"]) {
            const swatch = findChild(view, "accentSwatch:" + name)
            const chosen = name === data.selected
            compare(swatch.isSelected, chosen, name)
            compare(findChild(swatch, "checkmark").visible, chosen, name)
            compare(findChild(swatch, "offsetDisc").visible, chosen, name)
            compare(findChild(swatch, "disc").border.width, chosen ? 2.5 : 1, name)
        }
        clickInPage(view, findChild(view, "accentSwatch:violet"))
        compare(AppState.settings.accentColorName, "violet")
        compare(layouts.storedSetting("vondrel.accentColor"), "violet")
    }

    function test_nameIsStoredOnEveryKeystroke() {
        AppState.settings.userName = "Dana"
        const view = openGeneral()
        const field = findChild(view, "nameField")
        compare(field.text, "Dana")
        clickInPage(view, field)
        tryVerify(() => field.activeFocus)
        keyClick(Qt.Key_End)
        for (let i = 0; i < 4; ++i)
            keyClick(Qt.Key_Backspace)
        compare(layouts.storedSetting("vondrel.userName"), "")
        compare(field.placeholderText, "Your name")
        let typed = ""
        for (const character of "Ana") {
            keyClick(character)
            typed += character
            compare(layouts.storedSetting("vondrel.userName"), typed)
        }
        compare(AppState.settings.userName, "Ana")
    }

    function test_behaviorSwitchesStoreTheirSetting_data() {
        return [
            { tag: "auto-record", title: "Auto-record meetings", key: "autoRecordMeetings" },
            { tag: "filler words", title: "Clean filler words", key: "cleanFillerWords" },
            // Writes and removes the autostart entry in the tests' own config folder.
            { tag: "launch at login", title: "Launch at login", key: "launchAtLogin" },
        ]
    }

    function test_behaviorSwitchesStoreTheirSetting(data) {
        const before = AppState.settings[data.key]
        const view = openGeneral()
        const toggle = findChild(findChild(view, "row:" + data.title), "toggle")
        compare(toggle.checked, before)
        clickInPage(view, toggle)
        compare(AppState.settings[data.key], !before)
        compare(toggle.checked, !before)
        mouseClick(toggle)
        compare(AppState.settings[data.key], before)
    }

    function test_folderChangeShowsTheNoticeAtOnce() {
        const before = AppState.settings.recordingsFolderPath
        const chosen = settingsSupport.scratchPath("Meetings/New folder")
        scriptedChooser.answer = "file://" + encodeURI(chosen)
        const view = openGeneral()
        const notice = findChild(view, "locationNotice")
        verify(!notice.visible)
        clickInPage(view, findChild(view, "changeFolderButton"))
        compare(scriptedChooser.asked, 1)
        compare(scriptedChooser.title, "Select a new folder for Vondrel recordings. Existing recordings will stay in the current location.")
        compare(scriptedChooser.acceptLabel, "Choose")
        compare(AppState.settings.recordingsFolderPath, chosen)
        compare(layouts.storedSetting("vondrel.recordingsStoragePath"), chosen)
        verify(settingsSupport.isFolder(chosen))
        tryVerify(() => layouts.fileExists(chosen + "/vondrel-data.json"), 5000, "the library file is written there")
        verify(notice.visible)
        compare(findChild(view, "folderPath").text, chosen)
        compare(findChild(notice, "previousPathButton").text, before)

        // The notice belongs to the window: it survives a visit to another tab.
        mouseClick(findChild(view, "tab:models"))
        mouseClick(findChild(view, "tab:general"))
        frames.rendered(view)
        verify(findChild(view, "locationNotice").visible)
        compare(findChild(findChild(view, "locationNotice"), "previousPathButton").text, before)

        // The link opens the old folder; the close glyph hides the notice.
        clickInPage(view, findChild(view, "previousPathButton"))
        tryVerify(() => chats.openedURLs().indexOf("file://" + encodeURI(before)) >= 0, 5000, JSON.stringify(chats.openedURLs()))
        clickInPage(view, findChild(view, "noticeCloseButton"))
        verify(!findChild(view, "locationNotice").visible)
        compare(view.previousRecordingsPath, before)
    }

    // The panel answers with a file URL; the folder taken is exactly the
    // chosen path, whatever characters it holds.
    function test_chosenPathsArriveIntact_data() {
        return [
            { tag: "plain", name: "Plain" },
            { tag: "space", name: "Team notes" },
            { tag: "percent, accent and hash", name: "100% caf\u00e9 #1" },
        ]
    }

    function test_chosenPathsArriveIntact(data) {
        const chosen = settingsSupport.scratchPath("Chosen/" + data.name)
        scriptedChooser.answer = "file://" + chosen.split("/").map(encodeURIComponent).join("/")
        const view = openGeneral()
        clickInPage(view, findChild(view, "changeFolderButton"))
        compare(AppState.sheets.alertMessage, "")
        compare(AppState.settings.recordingsFolderPath, chosen)
        verify(settingsSupport.isFolder(chosen))
    }

    // A folder that cannot be made (its parent is a regular file) keeps the
    // old one and says why; no notice.
    function test_unusableFolderKeepsTheOldOne() {
        const before = AppState.settings.recordingsFolderPath
        const file = settingsSupport.makeFile("plain")
        scriptedChooser.answer = "file://" + file + "/Recordings"
        const view = openGeneral()
        clickInPage(view, findChild(view, "changeFolderButton"))
        verify(AppState.sheets.alertMessage !== "")
        compare(AppState.settings.recordingsFolderPath, before)
        compare(layouts.storedSetting("vondrel.recordingsStoragePath"), before)
        verify(!findChild(view, "locationNotice").visible)
        compare(findChild(view, "folderPath").text, before)
    }

    // The program's own chooser is the desktop's open panel, a window of its
    // own above the one that asked, never a panel under the settings sheet.
    function test_theFolderPanelIsTheDesktopsAboveTheSheet() {
        homes.reset()
        const chosen = settingsSupport.scratchPath("Desktop panel/100% caf\u00e9 #1")
        const window = createTemporaryObject(windowComponent, testCase)
        AppState.sheets.showSettings = true
        tryCompare(window.modals.settingsSheet, "opened", true)
        const view = findChild(window.modals.settingsSheet.contentItem, "lantroveSettingsView")
        frames.rendered(view)
        for (const answer of ["", chosen]) {
            homes.answerNextOpen(answer ? [answer] : [])
            clickInPage(view, findChild(view, "changeFolderButton"))
        }
        compare(homes.openRequests(), Array(2).fill("Choose a Folder\nSelect a new folder for Vondrel recordings. "
            + "Existing recordings will stay in the current location."))
        compare(AppState.sheets.alertMessage, "")
        compare(AppState.settings.recordingsFolderPath, chosen, "the second answer is taken, intact")
        verify(findChild(view, "locationNotice").visible)
        homes.reset()
    }

    function test_cancelChangesNothing() {
        const before = AppState.settings.recordingsFolderPath
        scriptedChooser.answer = ""
        const view = openGeneral()
        clickInPage(view, findChild(view, "changeFolderButton"))
        compare(scriptedChooser.asked, 1)
        compare(AppState.settings.recordingsFolderPath, before)
        compare(AppState.sheets.alertMessage, "")
        verify(!findChild(view, "locationNotice").visible)
    }

    function test_openInFileManagerOpensTheFolder() {
        const view = openGeneral()
        clickInPage(view, findChild(view, "openFolderButton"))
        const url = "file://" + encodeURI(AppState.settings.recordingsFolderPath)
        tryVerify(() => chats.openedURLs().indexOf(url) >= 0, 5000, JSON.stringify(chats.openedURLs()))
    }

    // The list shows the menus' own bindings as the desktop writes them.
    function test_shortcutTextsAreTheMenus() {
        const view = openGeneral()
        const expected = [
            { action: "Toggle recording", keys: "Ctrl+Shift+R", commands: ["toggleRecording"] },
            // Search is the search across meetings; the palette goes by its own name.
            { action: "Search", keys: "Ctrl+F", commands: ["find"] },
            { action: "Command palette", keys: "Ctrl+K", commands: ["commandPalette"] },
            { action: "Import audio", keys: "Ctrl+I", commands: ["importAudio"] },
            { action: "Settings", keys: "Ctrl+,", commands: ["settings"] },
            { action: "Zoom in / out", keys: "Ctrl++ / Ctrl+\u2212", commands: ["zoomIn", "zoomOut"] },
        ]
        const bound = {}
        for (const menu of MenuCommands.menus)
            for (const item of menu.items)
                if (item.kind === "item")
                    bound[item.id] = item.shortcut
        for (const row of expected) {
            compare(findChild(findChild(view, "shortcut:" + row.action), "keys").text, row.keys)
            const portable = row.commands.map(command => bound[command]).join(" / ")
            compare(portable.replace(/-$/, "\u2212"), row.keys)
        }
    }
}
