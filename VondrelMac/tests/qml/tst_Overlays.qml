import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The command palette, the search and the shortcuts overlays in the program's
// window: the menus open them, Escape closes the topmost, the palette's field
// takes the focus once it has come in, and choosing a row opens a meeting.
TestCase {
    id: testCase
    name: "Overlays"
    when: windowShown

    property ApplicationWindow window: null
    readonly property Item view: window ? window.contentView : null
    readonly property MainWindowState windowState: view ? view.windowState : null

    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => findChild(view, "mainLayout") !== null)
        window.width = 900
        window.height = 700
        tryCompare(findChild(view, "mainLayout"), "width", 900)
        window.requestActivate()
        frames.rendered(window.contentItem)
    }

    function cleanup() {
        AppState.settings.themeMode = "System"
        if (window) {
            // The overlays go before the library changes under their models.
            windowState.showCommandPalette = false
            windowState.showSearch = false
            windowState.showShortcutsOverlay = false
            for (const name of ["commandPalette", "searchOverlay", "shortcutsOverlay"])
                gone(name)
            frames.dispose(window)
        }
        window = null
        // The old window goes before the library changes under its models.
        wait(0)
        recordings.reset()
    }

    // The overlay `name` once it is loaded and has faded in.
    function shownOverlay(name) {
        let found = null
        tryVerify(() => {
            found = findChild(view, name)
            return found !== null && found.visible && found.parent.parent.opacity === 1
        }, 2000, name)
        return found
    }

    function gone(name) {
        tryVerify(() => findChild(view, name) === null, 2000, name)
    }

    function test_menuItemsOpenTheirOverlays_data() {
        return [
            { tag: "Find", command: "find", overlay: "searchOverlay", flag: "showSearch" },
            { tag: "Command Palette", command: "commandPalette", overlay: "commandPalette", flag: "showCommandPalette" },
            { tag: "Keyboard Shortcuts", command: "keyboardShortcuts", overlay: "shortcutsOverlay", flag: "showShortcutsOverlay" },
            { tag: "Vondrel Help", command: "help", overlay: "shortcutsOverlay", flag: "showShortcutsOverlay" },
        ]
    }
    function test_menuItemsOpenTheirOverlays(data) {
        verify(MenuCommands.isEnabled(data.command))
        windowState.commandPaletteQuery = "left over"
        windowState.searchText = "kept"
        MenuCommands.trigger(data.command)
        verify(windowState[data.flag])
        shownOverlay(data.overlay)
        // The palette's menu item starts from an empty field; the search keeps its text.
        compare(windowState.commandPaletteQuery, data.command === "commandPalette" ? "" : "left over")
        compare(windowState.searchText, "kept")
        MenuCommands.trigger(data.command)
        verify(!windowState[data.flag], "the same item closes it again")
        gone(data.overlay)
    }

    function test_paletteFieldTakesTheFocusATenthOfASecondAfterOpening() {
        windowState.commandPaletteFocused = false
        MenuCommands.trigger("commandPalette")
        const palette = shownOverlay("commandPalette")
        const field = findChild(palette, "paletteField")
        tryVerify(() => field.activeFocus)
        verify(windowState.commandPaletteFocused)
        verify(findChild(palette, "focusDelay").interval === 100)
        // Typing goes into the field and filters at once.
        keyClick(Qt.Key_Z)
        keyClick(Qt.Key_Q)
        compare(windowState.commandPaletteQuery, "zq")
        verify(findChild(palette, "paletteNoResults").visible)
    }

    // A query kept from the last opening is selected: what is typed replaces it.
    function test_typingReplacesAQueryKeptFromTheLastOpening_data() {
        return [
            { tag: "search", overlay: "searchOverlay", field: "searchField", flag: "showSearch", text: "searchText" },
            { tag: "palette", overlay: "commandPalette", field: "paletteField", flag: "showCommandPalette",
              text: "commandPaletteQuery" },
        ]
    }
    function test_typingReplacesAQueryKeptFromTheLastOpening(data) {
        windowState[data.text] = "engineers"
        windowState[data.flag] = true
        const field = findChild(shownOverlay(data.overlay), data.field)
        tryVerify(() => field.activeFocus)
        compare(field.selectedText, "engineers")
        keyClick(Qt.Key_Z)
        keyClick(Qt.Key_Q)
        compare(windowState[data.text], "zq")
        keyClick(Qt.Key_Escape)
        gone(data.overlay)
        compare(windowState[data.text], "zq", "Escape keeps what was typed")
    }

    function test_escapeClosesOnlyTheTopmostOverlay() {
        windowState.searchText = "budget"
        windowState.showSearch = true
        windowState.showCommandPalette = true
        windowState.showShortcutsOverlay = true
        shownOverlay("shortcutsOverlay")
        const order = [["showShortcutsOverlay", "shortcutsOverlay"], ["showCommandPalette", "commandPalette"],
                       ["showSearch", "searchOverlay"]]
        for (let i = 0; i < order.length; ++i) {
            keyClick(Qt.Key_Escape)
            verify(!windowState[order[i][0]], order[i][0])
            for (let j = i + 1; j < order.length; ++j)
                verify(windowState[order[j][0]], order[j][0] + " stays under " + order[i][0])
            gone(order[i][1])
        }
        compare(windowState.searchText, "budget", "Escape keeps the search's text")
    }

    function test_choosingAPaletteRecordingOpensItsPage_data() {
        return [ { tag: "pointer", keyboard: false }, { tag: "Tab and Space", keyboard: true } ]
    }
    function test_choosingAPaletteRecordingOpensItsPage(data) {
        const other = recordings.addRecording("Hiring sync", false)
        const id = recordings.addRecording("Quokka planning", false)
        AppState.library.activeRecordingID = other
        windowState.showSearch = true
        MenuCommands.trigger("commandPalette")
        const palette = shownOverlay("commandPalette")
        tryVerify(() => findChild(palette, "paletteField").activeFocus)
        for (const key of [Qt.Key_Q, Qt.Key_U, Qt.Key_O, Qt.Key_K])
            keyClick(key)
        let row = null
        tryVerify(() => {
            row = findChild(palette, "paletteRecordingRow")
            return row !== null && row.text === "Quokka planning" && row.height > 0
        })
        frames.rendered(palette)
        if (data.keyboard) {
            keyClick(Qt.Key_Tab)
            verify(row.activeFocus)
            keyClick(Qt.Key_Space)
        } else {
            mouseClick(row)
        }
        compare(windowState.detailRecordingID, id)
        verify(!windowState.showCommandPalette)
        verify(windowState.showSearch, "the search underneath stays open")
        compare(AppState.library.activeRecordingID, other, "the palette leaves the active recording")
        windowState.showSearch = false
    }

    // A keyboard-only user: the arrows move the selection (from the first
    // row, never past either end) and Return opens the row it stands on.
    function test_arrowsAndReturnOpenAPaletteRow() {
        recordings.addRecording("Alpha sync", false)
        const beta = recordings.addRecording("Beta sync", false)
        recordings.addRecording("Gamma sync", false)
        MenuCommands.trigger("commandPalette")
        const palette = shownOverlay("commandPalette")
        tryVerify(() => findChild(palette, "paletteField").activeFocus)
        for (const key of [Qt.Key_S, Qt.Key_Y, Qt.Key_N, Qt.Key_C])
            keyClick(key)
        tryCompare(palette, "selectedRow", 0)
        const selectedTitles = () => {
            const titles = []
            const walk = (node) => {
                for (let i = 0; i < node.children.length; ++i) {
                    const child = node.children[i]
                    if (child.objectName === "paletteRecordingRow" && child.selected)
                        titles.push(child.text)
                    walk(child)
                }
            }
            walk(findChild(palette, "paletteList"))
            return titles
        }
        compare(selectedTitles(), ["Gamma sync"], "the first row is selected")
        keyClick(Qt.Key_Up)
        compare(palette.selectedRow, 0, "not above the first")
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Down)
        compare(selectedTitles(), ["Alpha sync"], "not below the last")
        keyClick(Qt.Key_Up)
        compare(selectedTitles(), ["Beta sync"])
        keyClick(Qt.Key_Return)
        compare(windowState.detailRecordingID, beta)
        verify(!windowState.showCommandPalette)
        gone("commandPalette")

        // A new query starts again from its first row; an action runs.
        MenuCommands.trigger("commandPalette")
        const again = shownOverlay("commandPalette")
        tryVerify(() => findChild(again, "paletteField").activeFocus)
        keyClick(Qt.Key_Down)
        for (const key of [Qt.Key_R, Qt.Key_E, Qt.Key_C, Qt.Key_I])
            keyClick(key)
        compare(again.selectedRow, 0)
        keyClick(Qt.Key_Enter)
        verify(!windowState.showCommandPalette)
        tryVerify(() => AppState.sheets.showRecipeSheet, 2000, "Recipes opens")
        AppState.sheets.showRecipeSheet = false
    }

    function test_arrowsAndReturnOpenASearchHit() {
        const first = recordings.addRecording("Roadmap review", false)
        recordings.addTranscriptTurn(first, "We move the launch to the ninth of March.")
        const second = recordings.addRecording("Quarter retro", false)
        recordings.addTranscriptTurn(second, "The launch slipped twice.")
        MenuCommands.trigger("find")
        const overlay = shownOverlay("searchOverlay")
        tryVerify(() => findChild(overlay, "searchField").activeFocus)
        for (const key of [Qt.Key_L, Qt.Key_A, Qt.Key_U, Qt.Key_N, Qt.Key_C, Qt.Key_H])
            keyClick(key)
        const list = findChild(overlay, "searchResultList")
        tryCompare(list, "count", 2)
        compare(list.currentIndex, 0)
        verify(list.currentItem.selected, "the first hit is selected")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 1, "not below the last")
        const chosen = list.currentItem.recordingTitle === "Roadmap review" ? first : second
        keyClick(Qt.Key_Return)
        compare(windowState.detailRecordingID, chosen)
        compare(AppState.library.activeRecordingID, chosen)
        verify(!windowState.showSearch)
        compare(windowState.searchText, "")
    }

    function test_choosingASearchHitOpensItsPageAndEmptiesTheField() {
        const other = recordings.addRecording("Hiring sync", false)
        const id = recordings.addRecording("Roadmap review", false)
        recordings.addTranscriptTurn(id, "We move the launch to the ninth of March.")
        AppState.library.activeRecordingID = other
        MenuCommands.trigger("find")
        const overlay = shownOverlay("searchOverlay")
        verify(findChild(overlay, "searchHint").visible)
        tryVerify(() => findChild(overlay, "searchField").activeFocus, 2000, "the field takes the keys")
        // The key the hint shows is the palette's, named as the card names it.
        compare(findChild(findChild(overlay, "searchHintKey"), "keyText").text, "Ctrl+K")
        compare(findChild(overlay, "searchHintLabel").text, "Command Palette")
        windowState.searchText = "launch"
        let row = null
        tryVerify(() => {
            row = findChild(overlay, "searchResultRow")
            return row !== null && row.height > 0
        })
        frames.rendered(overlay)
        verify(!findChild(overlay, "searchHint").visible)
        verify(!findChild(overlay, "hitRule").visible, "no rule under the last hit")
        mouseClick(row)
        compare(windowState.detailRecordingID, id)
        compare(AppState.library.activeRecordingID, id)
        verify(!windowState.showSearch)
        compare(windowState.searchText, "")
    }

    function test_aClosedSearchLeavesNoQueryToSearchAgain() {
        const roadmap = recordings.addRecording("Roadmap review", false)
        const retro = recordings.addRecording("Quarter retro", false)
        recordings.addTranscriptTurn(roadmap, "We move the launch to the ninth of March.")
        const hits = AppState.knowledge.searchResults
        windowState.searchText = "launch"
        windowState.showSearch = true
        shownOverlay("searchOverlay")
        compare(hits.query, "launch")
        compare(hits.count, 1)

        windowState.showSearch = false
        gone("searchOverlay")
        compare(hits.query, "")
        recordings.addTranscriptTurn(retro, "The launch slipped twice.")
        compare(hits.count, 0, "the library's changes are not searched")

        // Opened again, it searches the text it kept.
        windowState.showSearch = true
        shownOverlay("searchOverlay")
        compare(hits.query, "launch")
        compare(hits.count, 2)

        // A window too narrow for the overlay lets it go as well.
        window.width = 480
        gone("searchOverlay")
        compare(hits.query, "")
        verify(windowState.showSearch)
        windowState.showSearch = false
    }

    function test_shortcutsCardListsEveryBindingAndOnlyItsCloseButtonActs() {
        MenuCommands.trigger("keyboardShortcuts")
        const overlay = shownOverlay("shortcutsOverlay")
        const frame = findChild(overlay, "shortcutsFrame")
        compare([frame.width, frame.height], [480, 520])
        tryVerify(() => findChild(overlay, "shortcutsList").contentHeight > 0)
        const keys = []
        const headers = []
        const walk = (node) => {
            for (let i = 0; i < node.children.length; ++i) {
                const child = node.children[i]
                if (child.objectName === "shortcutKey")
                    keys.push(child.text)
                if (child.objectName === "shortcutSectionHeader" && child.visible)
                    headers.push(child.text)
                walk(child)
            }
        }
        walk(findChild(overlay, "shortcutsList"))
        compare(keys.length, 19)
        compare(headers, ["Recording", "File", "View", "Navigation"])
        verify(keys.indexOf("?") >= 0)
        verify(keys.indexOf("Ctrl+\u2212") >= 0)
        mouseClick(findChild(overlay, "shortcutRow"))
        verify(windowState.showShortcutsOverlay, "a row does nothing")
        mouseClick(findChild(overlay, "closeShortcutsButton"))
        verify(!windowState.showShortcutsOverlay)
    }

    function test_backdropClosesAndTheSearchStaysAwayFromNarrowWindows() {
        windowState.showSearch = true
        const overlay = shownOverlay("searchOverlay")
        const backdrop = findChild(overlay, "searchBackdrop")
        // An alert the program raised earlier in the run would take the click.
        AppState.sheets.alertMessage = ""
        frames.rendered(backdrop)
        mouseClick(backdrop, backdrop.width / 2, backdrop.height - 20)
        tryVerify(() => !windowState.showSearch, 2000, "the backdrop closes the search")
        window.width = 480
        MenuCommands.trigger("find")
        verify(windowState.showSearch)
        gone("searchOverlay")
        windowState.showSearch = false
    }

    function test_gallery_data() {
        return [ { tag: "light", theme: "Day" }, { tag: "dark", theme: "Night" } ]
    }
    function test_gallery(data) {
        AppState.settings.themeMode = data.theme
        const id = recordings.addRecording("Roadmap review", false)
        recordings.addTranscriptTurn(id, "We move the launch to the ninth of March, after the beta.")
        recordings.addRecording("Launch retro", false)
        recordings.addRecording("Hiring sync", false)
        const layout = findChild(view, "mainLayout")

        windowState.showCommandPalette = true
        shownOverlay("commandPalette")
        frames.rendered(layout)
        verify(gallery.save(layout, "command-palette-" + data.tag))
        windowState.showCommandPalette = false
        gone("commandPalette")

        windowState.searchText = ""
        windowState.showSearch = true
        shownOverlay("searchOverlay")
        frames.rendered(layout)
        verify(gallery.save(layout, "search-overlay-hint-" + data.tag))
        windowState.searchText = "launch"
        tryVerify(() => findChild(view, "searchResultRow") !== null)
        frames.rendered(layout)
        verify(gallery.save(layout, "search-overlay-hits-" + data.tag))
        windowState.showSearch = false
        gone("searchOverlay")

        windowState.showShortcutsOverlay = true
        shownOverlay("shortcutsOverlay")
        frames.rendered(layout)
        verify(gallery.save(layout, "shortcuts-overlay-" + data.tag))
        windowState.showShortcutsOverlay = false
    }
}
