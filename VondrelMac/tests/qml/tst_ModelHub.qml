import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The model hub on the program's real model manager (built-in catalogue, a
// computer of 16 GB): the hardware strip, sorting and filtering, compare
// mode and its panel, the cards' actions and states, the comparison table,
// and the gallery.
TestCase {
    id: testCase
    name: "ModelHub"
    when: windowShown
    visible: true
    width: 1100
    height: 900

    Component {
        id: hubHost
        Rectangle {
            id: host
            property bool dark: false
            property bool withHandlers: true
            property var saved: []
            property int activations: 0
            property alias hub: view
            readonly property VondrelTheme theme: VondrelTheme { scheme: host.dark ? VondrelTheme.Dark : VondrelTheme.Light }
            width: testCase.width
            height: testCase.height
            color: theme.background
            ModelHubView {
                id: view
                anchors.fill: parent
                manager: AppState.ai.localModelManager
                theme: host.theme
                hasAPIKey: AppState.ai.hasAPIKey
                saveAPIKeyHandler: host.withHandlers ? (key => host.saved.push(key)) : null
                activateClaudeHandler: host.withHandlers ? (() => host.activations++) : null
            }
        }
    }

    Component {
        id: tableHost
        Rectangle {
            id: tableBox
            property bool dark: false
            property alias table: comparison
            readonly property VondrelTheme theme: VondrelTheme { scheme: tableBox.dark ? VondrelTheme.Dark : VondrelTheme.Light }
            width: 700
            height: comparison.implicitHeight + 40
            color: theme.background
            ComparisonTable {
                id: comparison
                x: 20
                y: 20
                width: 660
                theme: tableBox.theme
            }
        }
    }

    Component {
        id: pageHost
        Rectangle {
            id: pageBox
            readonly property VondrelTheme theme: VondrelTheme {}
            property alias page: hubPage
            width: testCase.width
            height: testCase.height
            ModelHubPage {
                id: hubPage
                anchors.fill: parent
                theme: pageBox.theme
                zoom: 1
                shown: AppState.sheets.showModelHub
            }
        }
    }

    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        modelHubs.reset()
        keyCards.resetKeys()
    }

    function cleanup() {
        modelHubs.reset()
        keyCards.resetKeys()
    }

    function makeHub(options) {
        const host = createTemporaryObject(hubHost, testCase, options || {})
        verify(host)
        frames.rendered(host)
        return host
    }

    function cards(host) {
        const grid = findChild(host, "modelGrid")
        const found = []
        for (let i = 0; i < grid.children.length; ++i)
            if (grid.children[i].objectName === "modelCard")
                found.push(grid.children[i])
        return found
    }

    function card(host, id) {
        return cards(host).find(c => c.entry.id === id)
    }

    function texts(item, name) {
        const found = []
        const walk = node => {
            if (node.objectName === name && node.visible)
                found.push(node.text)
            for (let i = 0; i < node.children.length; ++i)
                walk(node.children[i])
        }
        walk(item)
        return found
    }

    function visibleChild(item, name) {
        let found = null
        const walk = node => {
            if (found)
                return
            if (node.objectName === name && node.visible)
                found = node
            for (let i = 0; i < node.children.length; ++i)
                walk(node.children[i])
        }
        walk(item)
        return found
    }

    // Scrolls the hub so that `item` is in view, then clicks it.
    function clickInHub(host, item, x, y) {
        const hub = host.hub
        const top = item.mapToItem(hub.contentItem, 0, 0).y
        hub.contentY = Math.max(0, Math.min(top - 40, hub.contentHeight - hub.height))
        frames.rendered(hub)
        if (x === undefined)
            mouseClick(item)
        else
            mouseClick(item, x, y)
    }

    // The comparison panel has come (or gone) completely.
    function panelSettled(host) {
        const slot = findChild(host, "comparisonPanelSlot")
        const holder = slot.children[0]
        return slot.shown ? holder.opacity === 1 && holder.y === 0 : slot.height === 0
    }

    function chip(host, label) {
        const chips = findChild(host, "filterChips")
        const row = chips.contentItem.children[0]
        for (let i = 0; i < row.children.length; ++i)
            if (row.children[i].text === label)
                return row.children[i]
        return null
    }

    function test_hardwareStripAndMemoryRule() {
        const host = makeHub()
        compare(texts(findChild(host, "hardwareStrip"), "hardwareValue"), ["Test CPU @ 3.00GHz", "16 GB", "200 GB", "≤ 12 GB RAM"])
        const big = card(host, "qwen3-32b-q4")
        verify(!big.fitsInRAM)
        verify(visibleChild(big, "needsMoreRAMPill"))
        verify(!visibleChild(big, "downloadButton").enabled, "a model that does not fit cannot start from its card")
        verify(card(host, "phi-4-q4").fitsInRAM, "12 GB fits in 16")
        verify(card(host, "claude-sonnet").fitsInRAM, "the cloud fits anywhere")
        verify(!visibleChild(card(host, "phi-4-q4"), "needsMoreRAMPill"))

        // The strip reads the computer again each time the hub opens.
        modelHubs.setHardware(36, 150)
        compare(texts(findChild(host, "hardwareStrip"), "hardwareValue"), ["Test CPU @ 3.00GHz", "36 GB", "150 GB", "≤ 27 GB RAM"])
        verify(card(host, "qwen3-32b-q4").fitsInRAM)
    }

    function test_sortAndFilterCombineAndOutliveTheHubWhileViewStateResets() {
        let host = makeHub()
        compare(cards(host).length, 12)
        verify(!chip(host, "New"), "New has no chip")
        mouseClick(chip(host, "Powerful"))
        compare(AppState.ai.localModelManager.filterTag, "Powerful")
        tryVerify(() => cards(host).length === 8)
        host.hub.manager.sortBy = "Smallest First"
        const sizes = cards(host).map(c => c.entry.downloadSizeGB)
        compare(sizes, sizes.slice().sort((a, b) => a - b))
        verify(cards(host).every(c => c.entry.tags.indexOf("Powerful") >= 0), "the filter stays under a new order")
        mouseClick(findChild(host, "compareButton"))
        verify(host.hub.showComparison)
        host.hub.selectedModelID = "phi-4-q4"
        host.destroy()
        wait(0)

        host = makeHub()
        compare(AppState.ai.localModelManager.filterTag, "Powerful")
        compare(host.hub.manager.sortBy, "Smallest First")
        compare(findChild(host, "sortButton").text, "Smallest First")
        verify(!host.hub.showComparison, "compare mode starts off")
        compare(host.hub.selectedModelID, "")
        compare(host.hub.hoveredModelID, "")
        mouseClick(chip(host, "All"))
        compare(AppState.ai.localModelManager.filterTag, "")
        tryVerify(() => cards(host).length === 12)
    }

    function test_sortMenuChoosesTheOrder() {
        const host = makeHub()
        mouseClick(findChild(host, "sortButton"))
        const menu = findChild(host, "sortMenu")
        tryCompare(menu, "opened", true)
        let fastest = null
        for (let i = 0; i < menu.count; ++i)
            if (menu.itemAt(i).text.startsWith("Fastest"))
                fastest = menu.itemAt(i)
        verify(fastest)
        mouseClick(fastest)
        compare(host.hub.manager.sortBy, "Fastest")
        const speeds = cards(host).map(c => c.entry.capabilities.speed)
        compare(speeds, speeds.slice().sort((a, b) => b - a))
    }

    function test_aTagNoModelCarriesGivesAnEmptyGrid() {
        modelHubs.keepOnly(["claude-sonnet", "llama-3.1-8b-q4"])
        const host = makeHub()
        compare(cards(host).length, 2)
        mouseClick(chip(host, "Small"))
        tryVerify(() => cards(host).length === 0)
        compare(findChild(host, "modelGrid").visible, true)
    }

    function test_compareModeAndItsPanel() {
        const host = makeHub()
        const compareButton = findChild(host, "compareButton")
        const panel = findChild(host, "comparisonPanelSlot")
        mouseClick(compareButton)
        const pick = id => clickInHub(host, visibleChild(card(host, id), "compareCheck"))
        pick("phi-4-q4")
        compare(compareButton.text, "Compare (1)")
        verify(!panel.shown, "one pick shows no panel")
        pick("llama-3.1-8b-q4")
        verify(panel.shown)
        pick("claude-sonnet")
        compare(compareButton.text, "Compare (3)")
        pick("mistral-7b-q4")
        compare(compareButton.text, "Compare (3)", "a fourth pick changes nothing")
        verify(!card(host, "mistral-7b-q4").isSelectedForCompare)
        compare(host.hub.selectedModelID, "", "the check mark opens no sheet")
        // The table's columns follow the catalogue, not the order of picking.
        const table = findChild(host, "comparisonTable")
        compare(table.models.map(m => m.id), ["claude-sonnet", "llama-3.1-8b-q4", "phi-4-q4"])

        host.hub.contentY = 0
        mouseClick(compareButton)
        verify(!panel.shown, "compare mode off hides the panel")
        compare(compareButton.text, "Compare (3)", "and keeps the count")
        tryVerify(() => panelSettled(host))
        mouseClick(compareButton)
        verify(panel.shown)
        tryVerify(() => panelSettled(host))
        mouseClick(findChild(host, "clearComparisonButton"))
        compare(AppState.ai.localModelManager.selectedForComparison.length, 0)
        compare(compareButton.text, "Compare")
        verify(!panel.shown)
    }

    function test_cardButtonsFireTheirOwnActionOnly() {
        AppState.ai.apiKeyInput = "sk-ant-test-key-1234"
        AppState.ai.saveAPIKey()
        verify(AppState.ai.hasAPIKey)
        modelHubs.setState("phi-4-mini-q4", "downloading", 0.425)
        modelHubs.setState("mistral-7b-q4", "downloaded")
        const host = makeHub()
        const manager = host.hub.manager

        clickInHub(host, visibleChild(card(host, "llama-3.1-8b-q4"), "downloadButton"))
        compare(manager.downloadStates["llama-3.1-8b-q4"].kind, "downloading")
        manager.cancelDownload("llama-3.1-8b-q4")
        const downloading = card(host, "phi-4-mini-q4")
        compare(texts(downloading, "cardPercent"), ["42%"])
        clickInHub(host, visibleChild(downloading, "cancelButton"))
        compare(manager.downloadStates["phi-4-mini-q4"].kind, "notDownloaded")
        clickInHub(host, visibleChild(card(host, "claude-sonnet"), "useClaudeButton"))
        compare(host.activations, 1)
        // Activating needs the model's file, which this one lacks: the
        // manager refuses it, and the card stays as it was.
        clickInHub(host, visibleChild(card(host, "mistral-7b-q4"), "activateButton"))
        compare(manager.downloadStates["mistral-7b-q4"].kind, "downloaded")
        compare(host.hub.selectedModelID, "", "no button opens the sheet")

        // A tap opens the sheet, in compare mode too.
        host.hub.showComparison = true
        clickInHub(host, card(host, "gemma-2-9b-q4"), 40, 100)
        compare(host.hub.selectedModelID, "gemma-2-9b-q4")
        verify(!card(host, "gemma-2-9b-q4").isSelectedForCompare, "a tap changes no selection")
        host.hub.selectedModelID = ""
    }

    function test_addAPIKeyOpensTheKeyFieldInTheModelsSheet_data() {
        return [{ tag: "with handlers", withHandlers: true }, { tag: "without", withHandlers: false }]
    }

    function test_addAPIKeyOpensTheKeyFieldInTheModelsSheet(data) {
        modelHubs.setState("claude-sonnet", "active")
        modelHubs.setActiveModel("claude-sonnet")
        const host = makeHub({ withHandlers: data.withHandlers })
        const cloud = card(host, "claude-sonnet")
        // Active without a key: Add API Key, the mint border and the badge.
        compare(cloud.borderKind, "active")
        verify(visibleChild(cloud, "cardActiveBadge"))
        mouseClick(visibleChild(cloud, "addAPIKeyButton"))
        compare(host.hub.selectedModelID, "claude-sonnet")
        const sheet = findChild(host.hub, "modelDetailSheet")
        tryCompare(sheet, "opened", true)
        const field = findChild(sheet.contentItem, "detailKeyField")
        tryVerify(() => field.activeFocus, 3000, "the cursor is in the key field")
        frames.rendered(sheet.contentItem)
        const scroller = findChild(sheet.contentItem, "detailScroller")
        const top = field.mapToItem(scroller, 0, 0).y
        verify(top >= 0 && top + field.height <= scroller.height, "the field is in view")
        for (const character of "sk-ant-typed")
            keyClick(character)
        compare(field.text, "sk-ant-typed")
        compare(host.saved, [])
        compare(host.activations, 0)
        sheet.dismiss()
        tryCompare(sheet, "visible", false)
    }

    function test_cardStatesAndHeading() {
        AppState.ai.apiKeyInput = "sk-ant-test-key-1234"
        AppState.ai.saveAPIKey()
        modelHubs.setState("claude-sonnet", "active")
        modelHubs.setState("phi-4-q4", "loading")
        modelHubs.setState("llama-3.1-8b-q4", "active")
        modelHubs.setActiveModel("llama-3.1-8b-q4")
        const host = makeHub()
        compare(texts(host, "hubActiveName"), ["Llama 3.1 8B"])
        verify(visibleChild(card(host, "claude-sonnet"), "inUseStatus"))
        verify(visibleChild(card(host, "phi-4-q4"), "loadingStatus"))
        verify(visibleChild(card(host, "llama-3.1-8b-q4"), "inUseStatus"))
        compare(texts(card(host, "llama-3.1-8b-q4"), "cardFact"), ["4.9 GB", "8 GB RAM"])
        compare(texts(card(host, "claude-sonnet"), "cardFact"), ["Cloud", "200K context"])

        // Selected for comparison wins the border, compare mode or not.
        AppState.ai.localModelManager.toggleComparison("llama-3.1-8b-q4")
        compare(card(host, "llama-3.1-8b-q4").borderKind, "compare")
        host.hub.showComparison = true
        verify(!visibleChild(card(host, "llama-3.1-8b-q4"), "cardActiveBadge"), "the check mark takes the badge's place")
        compare(visibleChild(card(host, "llama-3.1-8b-q4"), "compareCheck").Accessible.name, "Compare Llama 3.1 8B")

        modelHubs.setActiveModel("no-such-model")
        compare(texts(host, "hubActiveName"), [])
    }

    function test_hoverChangesOnlyTheFill() {
        const host = makeHub()
        const phi = card(host, "phi-4-q4")
        const frame = findChild(phi, "cardFrame")
        const before = [phi.width, phi.height, frame.border.color.toString()]
        mouseMove(phi, 30, 30)
        tryCompare(host.hub, "hoveredModelID", "phi-4-q4")
        verify(phi.isHovered)
        compare(frame.color, host.theme.card)
        compare([phi.width, phi.height, frame.border.color.toString()], before)
        mouseMove(host, 5, 5)
        tryCompare(host.hub, "hoveredModelID", "")
        compare(frame.color, host.theme.surfaceAlt)
    }

    function test_gridColumnsFollowTheWidth() {
        const host = makeHub()
        const grid = findChild(host, "modelGrid")
        compare(grid.columns, ModelHubRules.gridColumns(1100 - 64))
        host.width = 600
        tryCompare(grid, "columns", 1)
        compare(cards(host)[0].width, 420)
    }

    function test_comparisonTableRows() {
        const manager = AppState.ai.localModelManager
        const rows = manager.catalog.items
        const box = createTemporaryObject(tableHost, testCase)
        box.table.models = [rows[0], rows.find(m => m.id === "llama-3.1-8b-q4")]
        frames.rendered(box)
        const values = texts(box.table, "comparisonValue")
        compare(values, ["Claude Sonnet", "Llama 3.1 8B", "Cloud", "8B", "0.0 GB", "4.9 GB", "0 GB", "8 GB", "200K", "128K",
                         "API", "Llama 3.1 Community"])
        compare(texts(box.table, "comparisonLabel").filter(t => t !== "").length, 11)
        box.table.models = []
        frames.rendered(box)
        compare(texts(box.table, "comparisonValue"), [])
    }

    function test_themesRecolourRolesAndKeepFixedColours() {
        modelHubs.setState("llama-3.1-8b-q4", "active")
        const host = makeHub()
        const frame = findChild(card(host, "phi-4-q4"), "cardFrame")
        const border = findChild(card(host, "llama-3.1-8b-q4"), "cardFrame").border.color.toString()
        const light = frame.color.toString()
        host.dark = true
        verify(frame.color.toString() !== light)
        compare(frame.color, host.theme.surfaceAlt)
        compare(findChild(card(host, "llama-3.1-8b-q4"), "cardFrame").border.color.toString(), border)
    }

    // Through the program's state and the shell's hub page: no key, so the
    // cloud card's Add API Key opens the model's sheet at its key field; the
    // sheet takes the key and switches to Claude.
    function test_theKeyEntryAndTheSwitchToClaudeThroughTheState() {
        AppState.settings.aiSummaryModel = "localFast"
        AppState.sheets.showModelHub = true
        const box = createTemporaryObject(pageHost, testCase)
        tryVerify(() => box.page.view !== null)
        tryCompare(box.page, "opacity", 1)
        frames.rendered(box)
        const hub = box.page.view
        mouseClick(visibleChild(card(hub, "claude-sonnet"), "addAPIKeyButton"))
        verify(AppState.sheets.showModelHub, "the hub stays")
        verify(!AppState.ai.showAPIKeyBanner, "no card behind the hub")
        const sheet = findChild(hub, "modelDetailSheet")
        tryCompare(sheet, "opened", true)
        const inSheet = name => visibleChild(sheet.contentItem, name)
        tryVerify(() => inSheet("detailKeyField") !== null && inSheet("detailKeyField").activeFocus)
        for (const character of "sk-ant-hub-key")
            keyClick(character)
        const scroller = findChild(sheet.contentItem, "detailScroller")
        scroller.contentY = scroller.contentHeight - scroller.height
        frames.rendered(sheet.contentItem)
        mouseClick(inSheet("detailSaveKeyButton"))
        compare(keyCards.storedKey(false), "sk-ant-hub-key")
        verify(AppState.ai.hasAPIKey)
        tryVerify(() => inSheet("useClaudeForVondrelButton") !== null)
        mouseClick(inSheet("useClaudeForVondrelButton"))
        tryCompare(sheet, "visible", false)
        compare(hub.selectedModelID, "")
        tryCompare(AppState.ai.localModelManager, "activeModelID", "claude-sonnet")
        compare(AppState.settings.aiSummaryModel, "sonnet")
        verify(!AppState.ai.useLocalModel)
        AppState.sheets.showModelHub = false
    }

    // Nothing answers on the Hub's host here, so a download fails: the card
    // says why, whole and in its own words, and Retry starts it again.
    function test_aFailedDownloadShowsWhyAndOffersRetry_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    function test_aFailedDownloadShowsWhyAndOffersRetry(data) {
        const host = makeHub({ dark: data.dark })
        const manager = host.hub.manager
        const id = "llama-3.1-8b-q4"
        clickInHub(host, visibleChild(card(host, id), "downloadButton"))
        tryVerify(() => visibleChild(card(host, id), "retryButton") !== null, 20000, "the card offers Retry")

        const failed = card(host, id)
        verify(!visibleChild(failed, "downloadButton"))
        frames.rendered(host)
        const reason = visibleChild(failed, "cardFailure")
        verify(reason.text.startsWith("Llama 3.1 8B could not be downloaded because of a network error: Could not connect to the server."),
               reason.text)
        verify(reason.text.endsWith(" Check the internet connection, then press Retry."), reason.text)
        compare(reason.text, manager.downloadFailures[id])
        verify(!reason.truncated && reason.lineCount > 1, "the reason is whole and wrapped")
        verify(reason.mapToItem(failed, 0, reason.height).y <= failed.height, "inside the card")
        // The failed card in view for the picture.
        const top = failed.mapToItem(host.hub.contentItem, 0, 0).y
        host.hub.contentY = Math.max(0, Math.min(top - 40, host.hub.contentHeight - host.hub.height))
        frames.rendered(host)
        verify(gallery.save(host, "model-hub-failed-" + data.tag))

        clickInHub(host, visibleChild(card(host, id), "retryButton"))
        compare(manager.downloadStates[id].kind, "downloading", "Retry starts the download again")
        compare(manager.downloadFailures[id], undefined)
        verify(!visibleChild(card(host, id), "cardFailure"))
        compare(host.hub.selectedModelID, "", "Retry fires only its own action")
    }

    function test_gallery_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    function test_gallery(data) {
        // One card in each state within the first two rows.
        modelHubs.setState("phi-4-q4", "downloaded")
        modelHubs.setState("qwen-2.5-14b-q4", "loading")
        modelHubs.setState("qwen3-32b-q4", "active")
        modelHubs.setActiveModel("qwen3-32b-q4")
        modelHubs.setState("phi-4-mini-q4", "downloading", 0.42)
        const host = makeHub({ dark: data.dark })
        frames.rendered(host)
        verify(gallery.save(host, "model-hub-" + data.tag))

        const manager = AppState.ai.localModelManager
        host.hub.showComparison = true
        for (const id of ["phi-4-mini-q4", "llama-3.1-8b-q4", "claude-sonnet"])
            manager.toggleComparison(id)
        tryVerify(() => panelSettled(host))
        frames.rendered(host)
        verify(gallery.save(host, "model-hub-comparison-" + data.tag))
    }
}
