import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The model detail sheet on the program's real model manager (a computer of
// 16 GB): specifications of cloud and local models, the speed cards, the
// key entry and its Save, the switch to Claude, the local actions and the
// memory warning, light and dark, and the gallery.
TestCase {
    id: testCase
    name: "ModelDetailSheet"
    when: windowShown
    visible: true
    width: 800
    height: 760

    Component {
        id: sheetHost
        Rectangle {
            id: host
            property bool dark: false
            property bool withHandlers: true
            property string modelID: "llama-3.1-8b-q4"
            property var saved: []
            property int activations: 0
            property alias sheet: detail
            readonly property VondrelTheme theme: VondrelTheme { scheme: host.dark ? VondrelTheme.Dark : VondrelTheme.Light }
            readonly property var row: AppState.ai.localModelManager.catalog.items.find(m => m.id === host.modelID) ?? null
            anchors.fill: parent
            color: theme.background
            ModelDetailSheet {
                id: detail
                theme: host.theme
                manager: AppState.ai.localModelManager
                model: host.row
                shown: host.row !== null
                hasAPIKey: AppState.ai.hasAPIKey
                saveAPIKeyHandler: host.withHandlers ? (key => host.saved.push(key)) : null
                activateClaudeHandler: host.withHandlers ? (() => host.activations++) : null
                onDismissed: host.modelID = ""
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

    function openSheet(options) {
        const host = createTemporaryObject(sheetHost, testCase, options || {})
        verify(host)
        tryCompare(host.sheet, "opened", true)
        tryVerify(() => content(host) !== null)
        return host
    }

    function content(host) {
        return findChild(host.sheet.contentItem, "modelActionArea")
    }

    function part(host, name) {
        let found = null
        const walk = node => {
            if (found)
                return
            if (node.objectName === name && node.visible)
                found = node
            for (let i = 0; i < node.children.length; ++i)
                walk(node.children[i])
        }
        walk(host.sheet.contentItem)
        return found
    }

    function texts(host, name) {
        const found = []
        const walk = node => {
            if (node.objectName === name && node.visible)
                found.push(node.text)
            for (let i = 0; i < node.children.length; ++i)
                walk(node.children[i])
        }
        walk(host.sheet.contentItem)
        return found
    }

    // Scrolls the sheet's page so that `item` is in view, then clicks it.
    function click(host, item) {
        const scroller = findChild(host.sheet.contentItem, "detailScroller")
        const top = item.mapToItem(scroller.contentItem, 0, 0).y
        scroller.contentY = Math.max(0, Math.min(top - 40, scroller.contentHeight - scroller.height))
        waitForItemPolished(findChild(host.sheet.contentItem, "modelActionArea"))
        mouseClick(item)
    }

    function storeKey() {
        AppState.ai.apiKeyInput = "sk-ant-test-key-1234"
        AppState.ai.saveAPIKey()
        verify(AppState.ai.hasAPIKey)
    }

    function test_specificationsOfLocalAndCloudModels() {
        let host = openSheet()
        compare(host.sheet.width, 560)
        compare(host.sheet.height, 620)
        compare(texts(host, "specificationValue"), ["4.9 GB", "8 GB", "128K tokens", "2024-07"])
        compare(texts(host, "specificationLabel"), ["Download", "RAM Needed", "Context", "Released"])
        compare(texts(host, "capabilityWord").length, 7)
        host.destroy()
        wait(0)

        host = openSheet({ modelID: "claude-sonnet" })
        compare(texts(host, "specificationValue"), ["Cloud API", "~1–3s", "200K tokens", "2025-03"])
        compare(texts(host, "specificationLabel"), ["Type", "Latency", "Context", "Released"])
        verify(part(host, "keyEntryPanel"), "the cloud panel, with no key stored")
        verify(!part(host, "memoryWarning"))
    }

    function test_speedCards() {
        modelHubs.setSpeeds("phi-4-q4", undefined, undefined, 30)
        let host = openSheet({ modelID: "phi-4-q4" })
        verify(!part(host, "performanceHeading"), "an M3 figure alone shows no section")
        compare(texts(host, "speedText"), [])
        host.destroy()
        wait(0)

        modelHubs.setSpeeds("phi-4-q4", undefined, 42.9, undefined)
        host = openSheet({ modelID: "phi-4-q4" })
        verify(part(host, "performanceHeading"))
        compare(texts(host, "speedText"), ["42 tok/s"])
        compare(texts(host, "speedChip"), ["M1–M2 Pro"])
    }

    function test_keyEntrySavesWhatWasTypedAndReturnStoresNothing() {
        const host = openSheet({ modelID: "claude-sonnet" })
        const field = part(host, "detailKeyField")
        const save = part(host, "detailSaveKeyButton")
        compare(field.text, "", "the field starts empty")
        compare(field.echoMode, TextInput.Password)
        field.forceActiveFocus()
        for (const character of "sk-ant-abc")
            keyClick(character)
        compare(field.text, "sk-ant-abc")
        verify(!save.enabled, "ten characters")
        compare(save.tint, host.theme.textTertiary)
        keyClick(Qt.Key_D)
        verify(save.enabled)
        compare(save.tint, VondrelColors.lavender)
        keyClick(Qt.Key_Backspace)
        verify(!save.enabled)
        keyClick(Qt.Key_D)
        keyClick(Qt.Key_Return)
        compare(host.saved, [], "Return stores nothing")
        compare(field.text, "sk-ant-abcd", "and keeps the text")
        verify(host.sheet.opened)
        keyClick(Qt.Key_Space)
        click(host, save)
        compare(host.saved, ["sk-ant-abcd "], "the text as typed")
        compare(field.text, "")
        verify(host.sheet.opened, "Save leaves the sheet open")
    }

    function test_aStoredKeyTurnsThePanelIntoTheSwitch_data() {
        return [{ tag: "with handlers", withHandlers: true }, { tag: "without", withHandlers: false }]
    }

    function test_aStoredKeyTurnsThePanelIntoTheSwitch(data) {
        const host = openSheet({ modelID: "claude-sonnet", withHandlers: data.withHandlers })
        verify(part(host, "keyEntryPanel"))
        storeKey()
        tryVerify(() => part(host, "useClaudeForVondrelButton") !== null)
        verify(part(host, "keyConfiguredLine"))
        verify(!part(host, "keyEntryPanel"))
        click(host, part(host, "useClaudeForVondrelButton"))
        compare(host.activations, data.withHandlers ? 1 : 0)
        tryCompare(host.sheet, "visible", false)
        compare(host.modelID, "", "the sheet closed")
    }

    function test_activeCloudModelWithAndWithoutKey() {
        modelHubs.setState("claude-sonnet", "active")
        const host = openSheet({ modelID: "claude-sonnet" })
        verify(part(host, "keyEntryPanel"), "the key comes before the state")
        storeKey()
        tryVerify(() => part(host, "claudeActiveStatus") !== null)
        compare(texts(host, "statusLineText"), ["Active — Claude is powering Vondrel"])
        verify(!part(host, "useClaudeForVondrelButton"))
    }

    function test_localActionsFollowTheState() {
        const manager = AppState.ai.localModelManager
        const host = openSheet()
        const download = part(host, "detailDownloadButton")
        compare(download.text, "Download Model (4.9 GB)")
        compare(download.tint, VondrelColors.lightAccent)
        modelHubs.setState("llama-3.1-8b-q4", "downloading", 0.999)
        tryVerify(() => part(host, "detailProgress") !== null)
        compare(texts(host, "detailPercent"), ["99%"])
        click(host, part(host, "detailCancelButton"))
        compare(manager.downloadStates["llama-3.1-8b-q4"].kind, "notDownloaded")
        modelHubs.setState("llama-3.1-8b-q4", "downloaded")
        click(host, part(host, "detailDeleteButton"))
        compare(manager.downloadStates["llama-3.1-8b-q4"].kind, "notDownloaded")
        verify(part(host, "detailDownloadButton"), "Delete returns the row to the download button")
        modelHubs.setState("llama-3.1-8b-q4", "loading")
        verify(part(host, "detailLoading"))
        modelHubs.setState("llama-3.1-8b-q4", "active")
        compare(texts(host, "statusLineText"), ["Active — this model is powering Vondrel"])
        verify(!part(host, "detailDownloadButton") && !part(host, "detailActivateButton"))
        // Done closes the sheet and starts nothing.
        mouseClick(findChild(host.sheet.contentItem, "detailDoneButton"))
        tryCompare(host.sheet, "visible", false)
        compare(manager.downloadStates["llama-3.1-8b-q4"].kind, "active")
    }

    function test_aModelThatDoesNotFitWarnsButStillOffersTheDownload() {
        modelHubs.setOffline(true)
        const host = openSheet({ modelID: "qwen3-32b-q4" })
        compare(texts(host, "memoryWarningText"), ["This model requires 24 GB of RAM. Your computer has 16 GB."])
        const download = part(host, "detailDownloadButton")
        verify(download.enabled)
        compare(download.tint, host.theme.textTertiary)
        click(host, download)
        verify(AppState.ai.localModelManager.downloadStates["qwen3-32b-q4"].kind === "notDownloaded",
               "a refused download leaves the sheet as it was")
        verify(part(host, "detailDownloadButton"))
        keyClick(Qt.Key_Escape)
        tryCompare(host.sheet, "visible", false)
    }

    function test_themesRecolourRolesAndKeepFixedColours() {
        const host = openSheet({ modelID: "claude-sonnet" })
        const field = part(host, "detailKeyField")
        const fieldLight = field.background.color.toString()
        const panel = part(host, "keyEntryPanel")
        const lavender = panel.border.color.toString()
        host.dark = true
        verify(field.background.color.toString() !== fieldLight)
        compare(field.background.color, host.theme.surfaceAlt)
        compare(panel.border.color.toString(), lavender)
    }

    function test_gallery_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    // The page scrolled to its end, where the action area is.
    function scrollToEnd(host) {
        const scroller = findChild(host.sheet.contentItem, "detailScroller")
        waitForItemPolished(findChild(host.sheet.contentItem, "modelActionArea"))
        scroller.contentY = scroller.contentHeight - scroller.height
        frames.rendered(host.sheet.contentItem)
    }

    function test_gallery(data) {
        modelHubs.setState("qwen3-32b-q4", "downloading", 0.42)
        let host = openSheet({ modelID: "qwen3-32b-q4", dark: data.dark })
        verify(gallery.save(host.sheet.contentItem, "model-detail-local-top-" + data.tag))
        scrollToEnd(host)
        verify(gallery.save(host.sheet.contentItem, "model-detail-local-" + data.tag))
        host.destroy()
        wait(0)
        host = openSheet({ modelID: "claude-sonnet", dark: data.dark })
        scrollToEnd(host)
        verify(gallery.save(host.sheet.contentItem, "model-detail-cloud-no-key-" + data.tag))
        storeKey()
        tryVerify(() => part(host, "useClaudeForVondrelButton") !== null)
        scrollToEnd(host)
        verify(gallery.save(host.sheet.contentItem, "model-detail-cloud-key-" + data.tag))
    }
}
