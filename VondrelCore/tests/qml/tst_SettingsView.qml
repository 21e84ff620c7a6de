import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import "PixelChecks.js" as PixelChecks

// The shared settings page through the screens host, which records every
// signal the page emits.
TestCase {
    id: testCase
    name: "SettingsView"
    when: windowShown
    visible: true
    width: 500
    height: 1900

    function init() {
        failOnWarning(/.*/)
    }

    GalleryShots {
        id: shots
        test: testCase
    }

    // Tall enough that every row is on screen without scrolling.
    Component {
        id: pageComponent
        SettingsView {
            width: 480
            height: 1880
            userName: "Maya Lindqvist"
            userEmail: "maya@example.org"
            iCloudStatus: "Signed in"
            transcriptionTier: "balanced"
            transcriptionLanguage: "en"
            aiSummaryModel: "localFast"
            selectedLocalModelName: "Pocket 4B"
            recordingMode: "saveRecording"
            storagePath: "~/Documents/Vondrel"
        }
    }

    // A host that keeps what the two pickers report, as a binding would.
    Component {
        id: bindingPageComponent
        SettingsView {
            width: 480
            height: 1880
            onTranscriptionLanguagePicked: raw => transcriptionLanguage = raw
            onRecordingModePicked: raw => recordingMode = raw
        }
    }

    function makePage(component, values) {
        const page = createTemporaryObject(component ?? pageComponent, testCase, values ?? {})
        verify(page)
        screensHost.watch(page)
        frames.rendered(page)
        return page
    }

    function row(page, name) {
        const found = findChild(page, name)
        verify(found, name)
        return found
    }

    function valueOf(page, rowName) {
        return findChild(row(page, rowName), "value").text
    }

    function captionUnder(page, rowName) {
        // A caption row follows the row it explains in the same card.
        const above = row(page, rowName)
        const rows = above.parent.children
        for (let i = 0; i < rows.length - 1; ++i) {
            if (rows[i] === above)
                return findChild(rows[i + 1], "caption").text
        }
        fail("no caption after " + rowName)
    }

    function pick(page, pickerRowName, raw) {
        const picker = findChild(row(page, pickerRowName), "picker")
        mouseClick(picker)
        tryCompare(picker.popup, "opened", true)
        const list = picker.popup.contentItem
        let index = -1
        for (let i = 0; i < picker.model.length; ++i) {
            if (picker.model[i].id === raw)
                index = i
        }
        verify(index >= 0, raw)
        list.positionViewAtIndex(index, ListView.Contain)
        const option = findChild(list, "option:" + raw)
        verify(option, raw)
        mouseClick(option)
        tryCompare(picker.popup, "visible", false)
        return picker
    }

    function test_eachControlReportsOnceAndStoresNothing_data() {
        return [
            { tag: "sign out", row: "actionRow:Sign out", call: "signOut()" },
            { tag: "export", row: "actionRow:Export all data\u2026", call: "exportAll()" },
            { tag: "delete", row: "actionRow:Delete all data\u2026", call: "deleteAll()" },
            { tag: "restart onboarding", row: "actionRow:Restart onboarding\u2026", call: "restartOnboarding()" },
            { tag: "storage", row: "infoRow:Location", button: "action", call: "changeStorage()" },
            { tag: "anthropic, no key", row: "infoRow:Anthropic (Claude)", button: "action", call: "setupAnthropicKey()" },
            { tag: "anthropic, key", values: { hasAnthropicKey: true }, row: "infoRow:Anthropic (Claude)", button: "action",
              call: "setupAnthropicKey()" },
            { tag: "openai, no key", row: "infoRow:OpenAI (ChatGPT)", button: "action", call: "setupOpenAIKey()" },
            { tag: "openai, key", values: { hasOpenAIKey: true }, row: "infoRow:OpenAI (ChatGPT)", button: "action",
              call: "setupOpenAIKey()" },
            { tag: "tone matching on", row: "toggleRow:Tone matching for follow-up emails", button: "toggle",
              call: "toggleToneMatching(true)", flag: "toneMatchingEnabled" },
            { tag: "tone matching off", values: { toneMatchingEnabled: true }, row: "toggleRow:Tone matching for follow-up emails",
              button: "toggle", call: "toggleToneMatching(false)", flag: "toneMatchingEnabled" },
            { tag: "notice on", row: "toggleRow:Play \u201cthis call is being recorded\u201d notice", button: "toggle",
              call: "toggleDisclosure(true)", flag: "recordingDisclosure" },
            { tag: "notice off", values: { recordingDisclosure: true },
              row: "toggleRow:Play \u201cthis call is being recorded\u201d notice", button: "toggle",
              call: "toggleDisclosure(false)", flag: "recordingDisclosure" },
            { tag: "language", row: "pickerRow:Language", pick: "ja", call: "transcriptionLanguagePicked(ja)",
              setting: "transcriptionLanguage", shown: "English" },
            { tag: "language, the current one", row: "pickerRow:Language", pick: "en", call: "transcriptionLanguagePicked(en)",
              setting: "transcriptionLanguage", shown: "English" },
            { tag: "mode", row: "pickerRow:Mode", pick: "transcribeOnly", call: "recordingModePicked(transcribeOnly)",
              setting: "recordingMode", shown: "Save Recordings" },
        ]
    }

    function test_eachControlReportsOnceAndStoresNothing(data) {
        const page = makePage(pageComponent, data.values)
        const before = {}
        for (const key of ["transcriptionLanguage", "recordingMode", "toneMatchingEnabled", "recordingDisclosure",
                           "hasAnthropicKey", "hasOpenAIKey", "storagePath"])
            before[key] = page[key]

        if (data.pick !== undefined) {
            const picker = pick(page, data.row, data.pick)
            compare(picker.displayText, data.shown, "the menu keeps showing the host's choice")
        } else {
            const control = data.button ? findChild(row(page, data.row), data.button) : row(page, data.row)
            verify(control.visible)
            mouseClick(control)
            if (data.flag !== undefined)
                compare(control.checked, page[data.flag], "the switch keeps showing the host's flag")
        }
        compare(screensHost.calls, [data.call])
        for (const key in before)
            compare(page[key], before[key], key)
    }

    function test_switchesFromTheKeyboardReportToo() {
        const page = makePage()
        const toggle = findChild(row(page, "toggleRow:Tone matching for follow-up emails"), "toggle")
        toggle.forceActiveFocus()
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Space)
        compare(screensHost.calls, ["toggleToneMatching(true)", "toggleToneMatching(true)"])
        verify(!toggle.checked)
    }

    function test_captionsFollowThePickedValues() {
        const page = makePage(bindingPageComponent, { transcriptionTier: "fast", transcriptionLanguage: "en" })
        compare(captionUnder(page, "pickerRow:Language"), "Model: whisper-tiny.en \u00b7 ~90% accurate \u00b7 ~2 min per hour")
        compare(captionUnder(page, "pickerRow:Mode"), "Audio files are kept alongside transcripts (\u22481 GB/hr).")

        pick(page, "pickerRow:Language", "auto")
        compare(page.transcriptionLanguage, "auto")
        compare(findChild(row(page, "pickerRow:Language"), "picker").displayText, "Auto-detect")
        compare(captionUnder(page, "pickerRow:Language"), "Model: whisper-tiny \u00b7 ~90% accurate \u00b7 ~2 min per hour")

        pick(page, "pickerRow:Mode", "transcribeOnly")
        compare(page.recordingMode, "transcribeOnly")
        compare(findChild(row(page, "pickerRow:Mode"), "picker").displayText, "Transcribe Only")
        compare(captionUnder(page, "pickerRow:Mode"), "Audio is deleted after transcription. Only text is kept.")
        compare(screensHost.calls, ["transcriptionLanguagePicked(auto)", "recordingModePicked(transcribeOnly)"])
    }

    function test_transcriptionRows_data() {
        return [
            { tag: "quick, English", tier: "fast", language: "en", quality: "Quick (auto-detected)",
              caption: "Model: whisper-tiny.en \u00b7 ~90% accurate \u00b7 ~2 min per hour" },
            { tag: "balanced, Dutch", tier: "balanced", language: "nl", quality: "Balanced (auto-detected)",
              caption: "Model: whisper-small \u00b7 ~95% accurate \u00b7 ~5 min per hour" },
            { tag: "best, English", tier: "best", language: "en", quality: "Best (auto-detected)",
              caption: "Model: 632MB \u00b7 ~98% accurate \u00b7 ~10 min per hour" },
        ]
    }

    function test_transcriptionRows(data) {
        const page = makePage(pageComponent, { transcriptionTier: data.tier, transcriptionLanguage: data.language })
        compare(valueOf(page, "infoRow:Quality"), data.quality)
        compare(captionUnder(page, "pickerRow:Language"), data.caption)
        const picker = findChild(row(page, "pickerRow:Language"), "picker")
        compare(picker.count, 14)
        compare(picker.currentValue, data.language)
    }

    function test_summaryModelRow_data() {
        return [
            { tag: "local", model: "localBest", local: "Pocket 4B", value: "Pocket 4B",
              caption: "~1 error per 500 words \u00b7 ~2 min per meeting" },
            { tag: "local without a name", model: "localFast", local: "", value: "",
              caption: "~1 error per 150 words \u00b7 ~30s per meeting" },
            { tag: "sonnet", model: "sonnet", local: "Pocket 4B", value: "Anthropic Sonnet",
              caption: "~1 error per 800 words \u00b7 ~15s per meeting" },
            { tag: "gpt-4o mini", model: "gpt4oMini", local: "Pocket 4B", value: "OpenAI GPT-4o Mini",
              caption: "~1 error per 350 words \u00b7 ~8s per meeting" },
        ]
    }

    function test_summaryModelRow(data) {
        const page = makePage(pageComponent, { aiSummaryModel: data.model, selectedLocalModelName: data.local })
        compare(valueOf(page, "infoRow:Model"), data.value)
        compare(captionUnder(page, "infoRow:Model"), data.caption)
    }

    function test_keyRowsFollowTheirFlags_data() {
        return [
            { tag: "neither", anthropic: false, openAI: false },
            { tag: "anthropic only", anthropic: true, openAI: false },
            { tag: "openai only", anthropic: false, openAI: true },
        ]
    }

    function test_keyRowsFollowTheirFlags(data) {
        const page = makePage(pageComponent, { hasAnthropicKey: data.anthropic, hasOpenAIKey: data.openAI })
        const rows = [["infoRow:Anthropic (Claude)", data.anthropic], ["infoRow:OpenAI (ChatGPT)", data.openAI]]
        for (const [name, has] of rows) {
            compare(valueOf(page, name), has ? "Configured" : "Not set", name)
            compare(findChild(row(page, name), "action").text, has ? "Change\u2026" : "Add key\u2026", name)
        }
        page.hasAnthropicKey = !data.anthropic
        compare(valueOf(page, "infoRow:Anthropic (Claude)"), data.anthropic ? "Not set" : "Configured")
        compare(valueOf(page, "infoRow:OpenAI (ChatGPT)"), data.openAI ? "Configured" : "Not set")
    }

    function test_valuesShownAsPassed() {
        const page = makePage(pageComponent, { userName: "", userEmail: "a&b <c>", iCloudStatus: "" })
        compare(valueOf(page, "infoRow:Name"), "")
        compare(findChild(row(page, "infoRow:Name"), "label").text, "Name")
        compare(valueOf(page, "infoRow:Email"), "a&b <c>")
        compare(valueOf(page, "infoRow:iCloud"), "")
        compare(row(page, "infoRow:Name").height, row(page, "infoRow:Email").height, "an empty value keeps the row's size")
        for (const name of ["infoRow:Name", "infoRow:Email", "infoRow:iCloud", "infoRow:Quality", "infoRow:Model"])
            verify(!findChild(row(page, name), "action").visible, name + " has no button")
    }

    function test_longPathShortenedInTheMiddle() {
        const path = "~/Sync/Shared Folders/Work/Clients/Northwind Traders/Meetings/2026/Quarterly Reviews/Recordings"
        const page = makePage(pageComponent, { storagePath: path, width: 390 })
        const location = row(page, "infoRow:Location")
        const value = findChild(location, "value")
        const button = findChild(location, "action")
        compare(value.text, path)
        compare(value.elide, Text.ElideMiddle)
        verify(value.truncated, "shortened")
        compare(location.height, row(page, "infoRow:Name").height, "one line")
        verify(button.visible)
        const valueEnd = value.mapToItem(location, value.width, 0).x
        const buttonStart = button.mapToItem(location, 0, 0).x
        verify(valueEnd + 8 <= buttonStart + 0.5, "the value ends before the button")
        fuzzyCompare(buttonStart + button.width, location.width - 14, 0.5)
    }

    function test_headingsInOrder() {
        const page = makePage()
        compare(findChild(page, "title").text, "Settings")
        const expected = [["Account", "ACCOUNT"], ["Transcription", "TRANSCRIPTION"], ["AI Summaries", "AI SUMMARIES"],
                          ["API Keys", "API KEYS"], ["Recording", "RECORDING"], ["Storage", "STORAGE"],
                          ["Data & Privacy", "DATA & PRIVACY"]]
        let lastY = -1
        for (const [title, heading] of expected) {
            const section = row(page, "section:" + title)
            compare(findChild(section, "heading").text, heading)
            verify(section.y > lastY, title + " comes after the one before")
            lastY = section.y
        }
    }

    function test_colorsByScheme_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light, back: VondrelColors.paper, text: VondrelColors.ink,
              secondary: VondrelColors.inkSoft, card: "white", hairline: VondrelColors.hairline },
            { tag: "dark", scheme: VondrelTheme.Dark, back: VondrelColors.nightPaper, text: VondrelColors.nightInk,
              secondary: VondrelColors.nightInkSoft, card: VondrelColors.nightCard, hairline: VondrelColors.nightHairline },
        ]
    }

    function test_colorsByScheme(data) {
        const page = makePage()
        page.theme.scheme = data.scheme
        verify(Qt.colorEqual(page.color, data.back))
        verify(Qt.colorEqual(findChild(page, "title").color, data.text))
        const account = row(page, "section:Account")
        verify(Qt.colorEqual(findChild(account, "heading").color, data.secondary))
        verify(Qt.colorEqual(findChild(account, "cardFace").color, data.card))
        verify(Qt.colorEqual(findChild(account, "cardBorder").border.color, data.hairline))
        const name = row(page, "infoRow:Name")
        verify(Qt.colorEqual(findChild(name, "label").color, data.text))
        verify(Qt.colorEqual(findChild(name, "value").color, data.secondary))
        verify(Qt.colorEqual(findChild(row(page, "pickerRow:Mode"), "icon").color, VondrelColors.tomato))
        verify(Qt.colorEqual(row(page, "actionRow:Delete all data\u2026").contentItem.color, VondrelColors.tomato))
        verify(Qt.colorEqual(findChild(row(page, "infoRow:Location"), "action").contentItem.color, VondrelColors.tomato))

        // The card's face and the page around it, as drawn.
        frames.rendered(page)
        const image = grabImage(page)
        const face = name.mapToItem(page, name.width / 2, 3)
        verify(PixelChecks.near(image.pixel(face.x, face.y), data.card), "card face " + image.pixel(face.x, face.y))
        verify(PixelChecks.near(image.pixel(10, face.y), data.back), "page " + image.pixel(10, face.y))
        // Every row ends in the hairline, the card's last row too.
        const signOut = row(page, "actionRow:Sign out")
        const line = signOut.mapToItem(page, signOut.width / 2, signOut.height - 1)
        verify(PixelChecks.near(image.pixel(line.x, line.y), PixelChecks.over(data.card, data.hairline)),
               "divider " + image.pixel(line.x, line.y))
    }

    // A menu is as wide as its longest option, whichever value it shows:
    // here the shortest, so a menu cut to the shown value would clip the rest.
    function test_menuOptionsAreDrawnWhole_data() {
        const rows = []
        for (const scheme of [{ tag: "light", value: VondrelTheme.Light }, { tag: "dark", value: VondrelTheme.Dark }])
            for (const menu of [{ row: "pickerRow:Language", value: "transcriptionLanguage", role: "displayName",
                                  options: OnboardingOptions.transcriptionLanguages() },
                                { row: "pickerRow:Mode", value: "recordingMode", role: "title",
                                  options: OnboardingOptions.recordingModes() }])
                rows.push({ tag: menu.row + "-" + scheme.tag, scheme: scheme.value, row: menu.row, value: menu.value,
                            role: menu.role, options: menu.options })
        return rows
    }
    function test_menuOptionsAreDrawnWhole(data) {
        const shortest = data.options.reduce((a, b) => a[data.role].length <= b[data.role].length ? a : b)
        const values = {}
        values[data.value] = shortest.id
        const page = makePage(pageComponent, values)
        page.theme.scheme = data.scheme
        const picker = findChild(row(page, data.row), "picker")
        verify(picker)
        compare(picker.displayText, shortest[data.role])
        mouseClick(picker)
        tryCompare(picker.popup, "opened", true)
        const list = picker.popup.contentItem
        frames.rendered(list)
        for (let i = 0; i < data.options.length; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            const shown = findChild(list, "option:" + data.options[i].id)
            verify(shown, data.options[i].id)
            const label = shown.contentItem
            verify(label.width >= label.implicitWidth,
                   label.text + ": " + label.width + " < " + label.implicitWidth)
            verify(shown.x >= 0 && shown.x + shown.width <= list.width, label.text)
        }
        // Inside the page it opens over.
        const left = picker.popup.background.mapToItem(page, 0, 0).x
        verify(left >= 0 && left + picker.popup.width <= page.width, left + " + " + picker.popup.width)
        picker.popup.close()
        tryCompare(picker.popup, "visible", false)
    }

    function test_gallery_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light },
            { tag: "dark", scheme: VondrelTheme.Dark },
        ]
    }

    function test_gallery(data) {
        const phone = makePage(pageComponent, { width: 390, height: 844, hasAnthropicKey: true,
                                               storagePath: "~/Sync/Shared Folders/Work/Clients/Vondrel/Recordings" })
        phone.theme.scheme = data.scheme
        frames.rendered(phone)
        shots.save(phone, "settings-view-390x844-" + data.tag)
        const column = makePage(pageComponent, { width: 480, aiSummaryModel: "sonnet", recordingDisclosure: true })
        column.theme.scheme = data.scheme
        column.height = findChild(column, "scroller").contentHeight
        frames.rendered(column)
        const path = shots.save(column, "settings-view-480-" + data.tag)
        verify(PixelChecks.near(shots.read(path, 4, 4), column.theme.background), "saved picture")
    }
}
