import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The MCP sheet in the window's sheet slot, on the program's state: the
// server script's status, the three client set-ups and their copies, the
// "Copied" feedback on real time, and the tools list.
TestCase {
    id: testCase
    name: "MCPConfigView"
    when: windowShown
    visible: true
    width: 900
    height: 820

    Component {
        id: windowComponent
        Rectangle {
            property alias modals: modals
            property alias theme: shownTheme
            width: testCase.width
            height: testCase.height
            color: shownTheme.background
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

    readonly property var cardCodeKeys: ({ "claude-desktop": "desktopConfig", "claude-code": "claudeCodeCommand", "other": "startCommand" })

    function init() {
        failOnWarning(/.*/)
        recipeSheets.setClipboardText("")
    }

    function cleanup() {
        AppState.sheets.showMCPConfig = false
        sheetSupport.forgetMCPServerScript()
    }

    function openSheet(scheme) {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        if (scheme !== undefined)
            window.theme.scheme = scheme
        AppState.sheets.showMCPConfig = true
        const sheet = window.modals.mcpConfigSheet
        tryCompare(sheet, "opened", true)
        const view = findChild(sheet.contentItem, "mcpConfigView")
        verify(view)
        return { window: window, sheet: sheet, view: view }
    }

    function card(view, cardID) {
        const found = findChild(view, "mcpCard_" + cardID)
        verify(found, cardID)
        return found
    }

    function copyLabel(view, cardID) {
        return findChild(card(view, cardID), "copyButtonLabel").text
    }

    function pressCopy(view, cardID) {
        const button = findChild(card(view, cardID), "copyButton")
        verify(button.enabled, cardID)
        mouseClick(button)
    }

    // Items under `item` with that object name that are shown.
    function shownNamed(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name && child.visible)
                found.push(child)
            found = found.concat(shownNamed(child, name))
        }
        return found
    }

    function test_eachCardCopiesExactlyItsCodeBlock_data() {
        return [
            { tag: "Claude Desktop", cardID: "claude-desktop", label: "Copy Config" },
            { tag: "Claude Code", cardID: "claude-code", label: "Copy Command" },
            { tag: "other clients", cardID: "other", label: "Copy" },
        ]
    }

    function test_eachCardCopiesExactlyItsCodeBlock(data) {
        const path = sheetSupport.placeMCPServerScript(true)
        const opened = openSheet()
        const code = findChild(card(opened.view, data.cardID), "mcpCode")
        compare(code.text, AppState.settings.mcpSetup()[cardCodeKeys[data.cardID]])
        verify(code.readOnly && code.selectByMouse)
        compare(copyLabel(opened.view, data.cardID), data.label)
        pressCopy(opened.view, data.cardID)
        compare(recipeSheets.clipboardText(), code.text)
        compare(copyLabel(opened.view, data.cardID), "Copied")
        if (data.cardID === "claude-desktop") {
            const config = JSON.parse(recipeSheets.clipboardText())
            compare(config.mcpServers["vondrel-meetings"].command, "node")
            compare(config.mcpServers["vondrel-meetings"].args, [path])
            compare(code.text.split("\n").length, 8)
        } else {
            const prefix = data.cardID === "claude-code" ? "claude mcp add vondrel-meetings -- node " : "node "
            verify(code.text.startsWith(prefix), code.text)
            verify(code.text.endsWith("/vondrel-mcp/dist/index.js"), code.text)
        }
    }

    function test_longCodeIsWrappedInsideItsBlock_data() {
        const rows = []
        for (const scheme of [{ name: "light", value: VondrelTheme.Light }, { name: "dark", value: VondrelTheme.Dark }])
            for (const cardID of ["claude-desktop", "claude-code", "other"])
                rows.push({ tag: cardID + "-" + scheme.name, cardID: cardID, scheme: scheme.value })
        return rows
    }
    function test_longCodeIsWrappedInsideItsBlock(data) {
        // The test's folder makes every path longer than a block is wide.
        sheetSupport.placeMCPServerScript(true)
        const opened = openSheet(data.scheme)
        const shown = card(opened.view, data.cardID)
        const block = findChild(shown, "mcpCodeBlock")
        const code = findChild(shown, "mcpCode")
        frames.rendered(opened.window)
        const left = code.mapToItem(block, 0, 0)
        verify(left.x >= 0 && left.x + code.width <= block.width, left.x + " + " + code.width + " within " + block.width)
        verify(code.contentWidth <= code.width, code.contentWidth + " drawn in " + code.width)
        verify(left.y + code.contentHeight <= block.height, code.contentHeight + " high in " + block.height)
        // The last characters of the path are drawn inside the block.
        const end = code.positionToRectangle(code.length)
        verify(end.x <= code.width && end.y + end.height <= code.contentHeight, JSON.stringify(end))
    }

    function test_statusPillFollowsTheScript_data() {
        return [
            { tag: "found", present: true, text: path => "Ready to connect", green: true },
            { tag: "not found", present: false, text: path => "Server not found: " + path, green: false },
        ]
    }

    function test_statusPillFollowsTheScript(data) {
        const path = sheetSupport.placeMCPServerScript(data.present)
        const opened = openSheet()
        compare(findChild(opened.view, "mcpStatusText").text, data.text(path))
        compare(Qt.colorEqual(findChild(opened.view, "mcpStatusPill").tint, VondrelColors.fromHex("8bb587")), data.green)
        // The set-ups are offered either way, for a script still to be built.
        pressCopy(opened.view, "other")
        compare(recipeSheets.clipboardText(), "node " + path)
    }

    // A path no pasted text could give back is not offered at all.
    function test_unusablePathOffersNothingToCopy() {
        sheetSupport.setMCPServerPath("/opt/mcp\tserver/index.js")
        const view = openSheet().view
        compare(findChild(view, "mcpStatusText").text, "The server path cannot be used")
        verify(!Qt.colorEqual(findChild(view, "mcpStatusPill").tint, VondrelColors.fromHex("8bb587")))
        for (const cardID of ["claude-desktop", "claude-code", "other"]) {
            const shown = card(view, cardID)
            verify(!findChild(shown, "mcpCodeBlock").visible, cardID + " shows no code")
            const button = findChild(shown, "copyButton")
            verify(!button.enabled, cardID)
            mouseClick(button)
            compare(copyLabel(view, cardID), findChild(shown, "copyButton").label)
        }
        compare(recipeSheets.clipboardText(), "")
    }

    // With no setting, the commands name the home folder's script as "~".
    function test_defaultLocationIsShownUnderTheHomeFolder() {
        const opened = openSheet()
        const desktop = JSON.parse(findChild(card(opened.view, "claude-desktop"), "mcpCode").text)
        const fullPath = desktop.mcpServers["vondrel-meetings"].args[0]
        verify(fullPath.startsWith("/") && fullPath.endsWith("/Developer/audio/vondrel-mcp/dist/index.js"), fullPath)
        compare(findChild(card(opened.view, "other"), "mcpCode").text, "node ~/Developer/audio/vondrel-mcp/dist/index.js")
    }

    // Another card 1 s later takes the feedback at once; the first press's
    // reset then finds the other card and leaves it.
    function test_copiedMovesToTheLastCardPressed() {
        sheetSupport.placeMCPServerScript(true)
        const view = openSheet().view
        const start = Date.now()
        pressCopy(view, "claude-desktop")
        wait(1000)
        pressCopy(view, "claude-code")
        compare(copyLabel(view, "claude-desktop"), "Copy Config")
        compare(copyLabel(view, "claude-code"), "Copied")
        const second = Date.now()
        wait(Math.max(0, start + 2300 - Date.now()))
        compare(copyLabel(view, "claude-code"), "Copied", "the first press's reset leaves the other card")
        tryCompare(findChild(card(view, "claude-code"), "copyButtonLabel"), "text", "Copy Command", 3000)
        verify(Date.now() - second >= 1990, "ends 2 s after its own press")
    }

    // A second press of the same card does not put its end off.
    function test_sameCardTwiceEndsTwoSecondsAfterTheFirst() {
        sheetSupport.placeMCPServerScript(true)
        const view = openSheet().view
        const start = Date.now()
        pressCopy(view, "other")
        wait(1000)
        pressCopy(view, "other")
        const second = Date.now()
        compare(copyLabel(view, "other"), "Copied")
        tryCompare(findChild(card(view, "other"), "copyButtonLabel"), "text", "Copy", 3000)
        const ended = Date.now()
        verify(ended - start >= 1990, "not before 2 s")
        verify(ended - second < 1800, "well before the second press's own 2 s: " + (ended - second))
    }

    function test_fiveToolsWithFourDividers() {
        const view = openSheet().view
        const names = shownNamed(view, "mcpToolName").map(item => item.text)
        compare(names, ["list_recordings", "get_transcript", "get_notes", "search_meetings", "get_meeting_summary"])
        const rows = shownNamed(view, "mcpToolRow")
        const dividers = shownNamed(view, "mcpToolDivider")
        compare(dividers.length, 4)
        // Each divider sits under a row other than the last.
        const last = rows[rows.length - 1].mapToItem(view, 0, 0).y
        for (const divider of dividers)
            verify(divider.mapToItem(view, 0, 0).y < last)
    }

    // Closing writes the flag back; opened again, no card shows "Copied".
    function test_closeAndReopenStartsAfresh_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light, disc: VondrelColors.classicSurface },
            { tag: "dark", scheme: VondrelTheme.Dark, disc: VondrelColors.lightCard },
        ]
    }

    function test_closeAndReopenStartsAfresh(data) {
        sheetSupport.placeMCPServerScript(true)
        let opened = openSheet(data.scheme)
        const close = findChild(opened.view, "mcpCloseButton")
        verify(Qt.colorEqual(findChild(close, "closeButtonDisc").color, data.disc))
        pressCopy(opened.view, "claude-code")
        mouseClick(close)
        compare(AppState.sheets.showMCPConfig, false)
        tryCompare(opened.sheet, "visible", false)
        AppState.sheets.showMCPConfig = true
        tryCompare(opened.sheet, "opened", true)
        const view = findChild(opened.sheet.contentItem, "mcpConfigView")
        compare(copyLabel(view, "claude-code"), "Copy Command")
        compare(opened.sheet.width, 520)
        verify(opened.sheet.height >= 480 && opened.sheet.height <= 720, String(opened.sheet.height))
    }

    function test_gallery_data() {
        return [
            { tag: "found-light", present: true, scheme: VondrelTheme.Light },
            { tag: "found-dark", present: true, scheme: VondrelTheme.Dark },
            { tag: "not-found-light", present: false, scheme: VondrelTheme.Light },
            { tag: "not-found-dark", present: false, scheme: VondrelTheme.Dark },
        ]
    }

    function test_gallery(data) {
        sheetSupport.placeMCPServerScript(data.present)
        const opened = openSheet(data.scheme)
        frames.rendered(opened.window)
        verify(gallery.save(opened.window, "mcp-sheet-" + data.tag))
    }
}
