import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// The API-key card on the program's state: which provider it serves for each
// summary model, what Save stores and when it may, the store's failures, and
// a key saved into the session's real Secret Service. The key store is the
// test's (`cards`), emptied after every test.
TestCase {
    id: testCase
    name: "ApiKeyCard"
    when: windowShown
    visible: true
    width: 640
    height: 320

    property string savedModel

    Component {
        id: hostComponent
        // The card on the home screen's background, as wide as there.
        Rectangle {
            id: host
            property bool dark: false
            readonly property VondrelTheme theme: VondrelTheme { scheme: host.dark ? VondrelTheme.Dark : VondrelTheme.Light }
            readonly property MainWindowState windowState: MainWindowState {}
            readonly property ApiKeyCard card: card
            width: 600
            height: card.height + 40
            color: theme.background

            ApiKeyCard {
                id: card
                x: 20
                y: 20
                width: 560
                theme: host.theme
                windowState: host.windowState
            }
        }
    }

    function initTestCase() {
        savedModel = AppState.settings.aiSummaryModel
    }

    function init() {
        failOnWarning(/.*/)
        keyCards.resetKeys()
        AppState.ai.showAPIKeyBanner = true
    }

    function cleanup() {
        keyCards.resetKeys()
        AppState.settings.aiSummaryModel = savedModel
        AppState.sheets.alertMessage = ""
    }

    function makeCard(model, properties) {
        AppState.settings.aiSummaryModel = model
        const host = createTemporaryObject(hostComponent, testCase, properties || {})
        verify(host !== null)
        frames.rendered(host)
        return host.card
    }

    function part(card, name) {
        const found = findChild(card, name)
        verify(found !== null, name)
        return found
    }

    function typeInto(field, text) {
        field.forceActiveFocus()
        for (const character of text)
            keyClick(character)
    }

    function saveClaudeKey(key) {
        AppState.ai.apiKeyInput = key
        AppState.ai.saveAPIKey()
        verify(AppState.ai.hasAPIKey)
    }

    // Only a Claude key is stored: the card is settled exactly when it asks for Claude.
    function test_providerFollowsTheSummaryModel_data() {
        return [
            { tag: "localFast", model: "localFast", openAI: false },
            { tag: "localBest", model: "localBest", openAI: false },
            { tag: "haiku", model: "haiku", openAI: false },
            { tag: "sonnet", model: "sonnet", openAI: false },
            { tag: "opus", model: "opus", openAI: false },
            { tag: "gpt4o", model: "gpt4o", openAI: true },
            { tag: "gpt4oMini", model: "gpt4oMini", openAI: true },
        ]
    }
    function test_providerFollowsTheSummaryModel(data) {
        saveClaudeKey("sk-ant-stored")
        AppState.ai.apiKeyInput = "claude typed"
        AppState.ai.openaiAPIKeyInput = "openai typed"
        const card = makeCard(data.model)
        compare(part(card, "apiKeyTitle").text, data.openAI ? "Add your OpenAI API key" : "Add your Claude API key")
        compare(card.Accessible.name, part(card, "apiKeyTitle").text)
        compare(part(card, "apiKeyNote").text, "Your key is stored locally and never sent anywhere except "
                + (data.openAI ? "OpenAI's" : "Anthropic's") + " API.")
        const field = part(card, "apiKeyField")
        compare(field.placeholderText, data.openAI ? "sk-..." : "sk-ant-...")
        compare(field.text, data.openAI ? "openai typed" : "claude typed")
        compare(field.echoMode, TextInput.Password)
        compare(part(card, "apiKeyConfiguredLine").visible, !data.openAI)
        compare(Qt.colorEqual(card.border.color, card.theme.hairline), !data.openAI)
        if (data.openAI)
            verify(Qt.colorEqual(card.border.color, VondrelColors.withOpacity(VondrelColors.lightAccent, 0.2)))
    }

    // A model changed while the card shows switches it at once, and typing
    // goes into the input of the provider shown.
    function test_typingGoesToTheProviderShown() {
        const card = makeCard("sonnet")
        const field = part(card, "apiKeyField")
        typeInto(field, "sk-ant-1")
        compare(AppState.ai.apiKeyInput, "sk-ant-1")
        compare(AppState.ai.openaiAPIKeyInput, "")
        AppState.settings.aiSummaryModel = "gpt4oMini"
        compare(part(card, "apiKeyTitle").text, "Add your OpenAI API key")
        compare(field.text, "")
        typeInto(field, "sk-2")
        compare(AppState.ai.openaiAPIKeyInput, "sk-2")
        compare(AppState.ai.apiKeyInput, "sk-ant-1")
    }

    function test_saveStoresTheTrimmedKey_data() {
        const rows = []
        for (const provider of [{ name: "Claude", model: "opus", openAI: false }, { name: "OpenAI", model: "gpt4o", openAI: true }]) {
            rows.push({ tag: provider.name + " padded", provider: provider, typed: "  sk-live-7 \n", stored: "sk-live-7" })
            rows.push({ tag: provider.name + " line breaks inside the ends", provider: provider, typed: "\r\nsk-a b\t\n", stored: "sk-a b" })
            rows.push({ tag: provider.name + " spaces only", provider: provider, typed: "   ", stored: "" })
            rows.push({ tag: provider.name + " line breaks only", provider: provider, typed: "\n\r\n\t", stored: "" })
            rows.push({ tag: provider.name + " empty", provider: provider, typed: "", stored: "" })
        }
        return rows
    }
    function test_saveStoresTheTrimmedKey(data) {
        const card = makeCard(data.provider.model)
        const inputName = data.provider.openAI ? "openaiAPIKeyInput" : "apiKeyInput"
        const flagName = data.provider.openAI ? "hasOpenAIKey" : "hasAPIKey"
        AppState.ai[inputName] = data.typed
        const save = part(card, "apiKeySaveButton")
        compare(save.enabled, data.stored !== "")
        mouseClick(save)
        compare(keyCards.storedKey(data.provider.openAI), data.stored)
        compare(keyCards.storedKey(!data.provider.openAI), "", "the other provider's key is untouched")
        if (data.stored !== "") {
            compare(AppState.ai[inputName], "")
            verify(AppState.ai[flagName])
            verify(!AppState.ai.showAPIKeyBanner, "a save removes the card")
        } else {
            compare(AppState.ai[inputName], data.typed)
            verify(!AppState.ai[flagName])
            verify(AppState.ai.showAPIKeyBanner)
        }
    }

    function test_returnInTheFieldSavesNothing() {
        const card = makeCard("haiku")
        const field = part(card, "apiKeyField")
        typeInto(field, "sk-ant-9")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(keyCards.storedKey(false), "")
        compare(AppState.ai.apiKeyInput, "sk-ant-9")
        verify(AppState.ai.showAPIKeyBanner)
        verify(!AppState.ai.hasAPIKey)
    }

    function test_failingStoreRaisesTheAlertAndKeepsTheCard_data() {
        return [
            { tag: "Claude", model: "sonnet", input: "apiKeyInput", flag: "hasAPIKey", alert: "Couldn't save API key: " },
            { tag: "OpenAI", model: "gpt4o", input: "openaiAPIKeyInput", flag: "hasOpenAIKey", alert: "Couldn't save OpenAI key: " },
        ]
    }
    function test_failingStoreRaisesTheAlertAndKeepsTheCard(data) {
        const card = makeCard(data.model)
        keyCards.failKeySaves(true)
        AppState.ai[data.input] = "sk-doomed"
        mouseClick(part(card, "apiKeySaveButton"))
        verify(AppState.sheets.alertMessage.startsWith(data.alert), AppState.sheets.alertMessage)
        verify(AppState.sheets.alertMessage.length > data.alert.length, "the store's reason follows")
        verify(AppState.ai.showAPIKeyBanner)
        compare(AppState.ai[data.input], "sk-doomed")
        compare(part(card, "apiKeyField").text, "sk-doomed")
        verify(!AppState.ai[data.flag])
    }

    // After a save, asking for a key again shows an empty field and says a key is there.
    function test_keyEntryAfterASave() {
        const card = makeCard("opus")
        const configured = part(card, "apiKeyConfiguredLine")
        verify(!configured.visible)
        AppState.ai.apiKeyInput = "sk-ant-first"
        mouseClick(part(card, "apiKeySaveButton"))
        verify(!AppState.ai.showAPIKeyBanner)
        AppState.ai.apiKeyInput = "left over"
        AppState.ai.openaiAPIKeyInput = "left over too"
        AppState.ai.beginAPIKeyEntry()
        verify(AppState.ai.showAPIKeyBanner)
        compare(part(card, "apiKeyField").text, "")
        compare(AppState.ai.openaiAPIKeyInput, "")
        verify(configured.visible)
        verify(Qt.colorEqual(card.border.color, card.theme.hairline))
        verify(!part(card, "apiKeySaveButton").enabled)
    }

    function test_closeHidesTheCardAndKeepsTheText() {
        const card = makeCard("sonnet")
        typeInto(part(card, "apiKeyField"), "sk-ant-half")
        const close = part(card, "apiKeyCloseButton")
        compare(close.Accessible.name, "Close")
        mouseClick(close)
        verify(AppState.ai.showAPIKeyBanner, "the card fades before it goes")
        tryCompare(AppState.ai, "showAPIKeyBanner", false)
        compare(AppState.ai.apiKeyInput, "sk-ant-half")
        compare(keyCards.storedKey(false), "")
        compare(card.opacity, 1)
    }

    // Once through the real Secret Service of the test session: what the
    // card saved is what a newly made state finds.
    function test_keySavedFromTheCardIsReadByANewState() {
        if (!keyCards.useSecretService())
            skip("no D-Bus session: tools/test starts one with an unlocked keyring")
        const card = makeCard("sonnet")
        typeInto(part(card, "apiKeyField"), "  sk-ant-secret-42 ")
        mouseClick(part(card, "apiKeySaveButton"))
        compare(AppState.sheets.alertMessage, "")
        verify(AppState.ai.hasAPIKey)
        const keys = keyCards.keysOfNewState()
        compare(keys.claudeKey, "sk-ant-secret-42")
        verify(keys.hasAPIKey)
    }

    // Text follows the zoom; the symbols and the close button do not.
    function test_zoom() {
        const card = makeCard("sonnet")
        card.windowState.zoomLevel = 1.5
        compare(VondrelFonts.designSize(part(card, "apiKeyTitle").font), 19.5)
        compare(VondrelFonts.designSize(part(card, "apiKeyNote").font), 16.5)
        compare(VondrelFonts.designSize(part(card, "apiKeyField").font), 18)
        compare(VondrelFonts.designSize(findChild(part(card, "apiKeySaveButton"), "smallButtonLabel").font), 18)
        compare(part(card, "apiKeyKeySymbol").width, 18)
        compare(part(card, "apiKeyCloseButton").width, 24)
    }

    function test_gallery_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_gallery(data) {
        saveClaudeKey("sk-ant-stored")
        AppState.ai.apiKeyInput = "sk-ant-typed"
        const asking = makeCard("gpt4o", { dark: data.dark })
        verify(gallery.save(asking.parent, "api-key-card-openai-" + data.tag))
        const configured = makeCard("sonnet", { dark: data.dark })
        verify(gallery.save(configured.parent, "api-key-card-configured-" + data.tag))
    }
}
