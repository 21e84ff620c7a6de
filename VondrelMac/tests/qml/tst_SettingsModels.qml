import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The settings window's Models and Recording tabs on the program's state:
// the menus store raw values, the key row and its button, the way to the
// model hub, the speaker models' status, the notes, the count and the folder.
TestCase {
    id: testCase
    name: "SettingsModels"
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

    function init() {
        failOnWarning(/.*/)
        chats.reset()
        keyCards.resetKeys()
    }

    function cleanup() {
        AppState.sheets.showSettings = false
        AppState.sheets.showModelHub = false
        AppState.ai.showAPIKeyBanner = false
        AppState.settings.aiSummaryModel = "localBest"
        AppState.settings.transcriptionTier = "best"
        AppState.settings.transcriptionLanguage = "en"
        AppState.settings.recordingMode = "saveRecording"
        AppState.recording.captureMode = "mic"
        settingsSupport.setDiarizer(false, true)
        keyCards.resetKeys()
        recordings.reset()
    }

    function openTab(id) {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        AppState.sheets.showSettings = true
        tryCompare(window.modals.settingsSheet, "opened", true)
        const view = findChild(window.modals.settingsSheet.contentItem, "lantroveSettingsView")
        verify(view)
        mouseClick(findChild(view, "tab:" + id))
        compare(view.selectedTab, id)
        frames.rendered(view)
        return view.tabContent.item
    }

    // Opens the row's menu and clicks the option `raw`.
    function pick(row, raw) {
        const picker = findChild(row, "picker")
        mouseClick(picker)
        tryCompare(picker.popup, "opened", true)
        const list = picker.popup.contentItem
        const index = picker.options.findIndex(option => option.id === raw)
        verify(index >= 0, raw)
        list.positionViewAtIndex(index, ListView.Contain)
        const option = findChild(list, "option:" + raw)
        verify(option, raw)
        mouseClick(option)
        tryCompare(picker.popup, "visible", false)
        return picker
    }

    // ---- Models --------------------------------------------------------------------

    function test_menusStoreRawValues_data() {
        return [
            { tag: "tier", row: "tierRow", raw: "fast", text: "Whisper Quick", property: "transcriptionTier", key: "vondrel.transcriptionTier" },
            { tag: "model", row: "summaryModelRow", raw: "haiku", text: "Anthropic Haiku", property: "aiSummaryModel", key: "vondrel.aiSummaryModel" },
            { tag: "OpenAI model", row: "summaryModelRow", raw: "gpt4oMini", text: "OpenAI GPT-4o Mini", property: "aiSummaryModel", key: "vondrel.aiSummaryModel" },
        ]
    }

    function test_menusStoreRawValues(data) {
        const tab = openTab("models")
        const picker = pick(findChild(tab, data.row), data.raw)
        compare(AppState.settings[data.property], data.raw)
        compare(layouts.storedSetting(data.key), data.raw)
        compare(picker.displayText, data.text)
    }

    function test_keyRowForCloudModels_data() {
        return OnboardingOptions.summaryModels().map(model => ({
            tag: model.id, id: model.id, shown: ["haiku", "sonnet", "opus", "gpt4o", "gpt4oMini"].indexOf(model.id) >= 0 }))
    }

    function test_keyRowForCloudModels(data) {
        AppState.settings.aiSummaryModel = data.id
        const tab = openTab("models")
        compare(findChild(tab, "keyRow").visible, data.shown)
        // The row follows the model while the window is open.
        AppState.settings.aiSummaryModel = data.shown ? "localFast" : "sonnet"
        compare(findChild(tab, "keyRow").visible, !data.shown)
    }

    // "Add key", and the notice's fix of a missing key, open the key field
    // where the key is asked for, the cursor in it; nothing opens behind
    // the window.
    function test_addKeyPutsTheCursorInAKeyField_data() {
        return [
            { tag: "Claude, Add key", model: "sonnet", fromNotice: false, openAI: false },
            { tag: "OpenAI, Add key", model: "gpt4o", fromNotice: false, openAI: true },
            { tag: "Claude, the notice's fix", model: "opus", fromNotice: true, openAI: false },
        ]
    }

    function test_addKeyPutsTheCursorInAKeyField(data) {
        AppState.settings.aiSummaryModel = data.model
        let tab
        if (data.fromNotice) {
            const window = createTemporaryObject(windowComponent, testCase)
            verify(window)
            AppState.sheets.openFix("apiKey")
            tryCompare(window.modals.settingsSheet, "opened", true)
            const view = findChild(window.modals.settingsSheet.contentItem, "lantroveSettingsView")
            compare(view.selectedTab, "models")
            tab = view.tabContent.item
        } else {
            tab = openTab("models")
            const button = findChild(tab, "keyButton")
            compare(button.text, "Add key")
            mouseClick(button)
        }
        const field = findChild(tab, "settingsKeyField")
        verify(field)
        tryVerify(() => field.visible && field.activeFocus, 5000, "the cursor is in the key field")
        compare(AppState.ai.showAPIKeyBanner, false, "no card behind the window")
        verify(AppState.sheets.showSettings)
        for (const c of "sk-1")
            keyClick(c)
        compare(field.text, "sk-1")
        keyClick(Qt.Key_Return)
        tryCompare(AppState.ai, data.openAI ? "hasOpenAIKey" : "hasAPIKey", true)
        compare(keyCards.storedKey(data.openAI), "sk-1")
        compare(findChild(findChild(tab, "keyStatus"), "statusText").text, "API key configured")
        compare(findChild(tab, "keyButton").text, "Update key")
        compare(field.visible, false)
    }

    function test_openModelHubClosesFirstThenRaisesTheHub() {
        const tab = openTab("models")
        // The button stands below the page's fold: scrolled to first.
        const view = tab.window
        const button = findChild(tab, "openModelHubButton")
        const top = button.mapToItem(view.page.contentItem, 0, 0).y
        view.page.contentY = Math.max(0, Math.min(top - 40, view.page.contentHeight - view.page.height))
        frames.rendered(view)
        const pressed = Date.now()
        mouseClick(button)
        compare(AppState.sheets.showSettings, false)
        compare(AppState.sheets.showModelHub, false)
        tryCompare(AppState.sheets, "showModelHub", true, 20000)
        verify(Date.now() - pressed >= 300, "raised " + (Date.now() - pressed) + " ms after the press")
    }

    function test_speakerModelsFollowTheDiarizer_data() {
        return [
            { tag: "not loaded", ready: false, failed: false, text: "Loads on first use", icon: "arrow.down.circle" },
            { tag: "loaded and heard", ready: true, failed: false, heard: true, text: "Active", icon: "checkmark.circle.fill",
              color: VondrelColors.mint },
            // Basic detection made the last meeting's speakers, or none was made yet.
            { tag: "loaded, not heard", ready: true, failed: false, heard: false, text: "Loaded", icon: "checkmark.circle",
              color: VondrelColors.mustard },
            { tag: "failed", ready: false, failed: true, text: "Failed", icon: "exclamationmark.triangle.fill" },
        ]
    }

    function test_speakerModelsFollowTheDiarizer(data) {
        const heard = data.heard === true
        settingsSupport.setDiarizer(!data.ready, !data.failed, !heard)
        const tab = openTab("models")
        settingsSupport.setDiarizer(data.ready, data.failed, heard)
        for (const name of ["Speaker Diarization", "Speaker Fingerprint"]) {
            const row = findChild(tab, "row:" + name)
            compare(findChild(row, "statusText").text, data.text, name)
            compare(findChild(row, "statusIcon").name, data.icon, name)
            if (data.color !== undefined)
                verify(Qt.colorEqual(findChild(row, "statusText").color, data.color), name)
            // The repository the models come from, as the README names it.
            compare(row.subtitle, "pyannote/speaker-diarization-community-1", name)
        }
    }

    // A failure says why, after a restart too (the reason is all that is
    // left then), and offers to load the models again.
    function test_aSpeakerModelFailureShowsItsReasonAndARetry() {
        const tab = openTab("models")
        const failureRow = findChild(tab, "speakerModelsFailureRow")
        compare(failureRow.visible, false)
        settingsSupport.failSpeakerModels("the segmentation model is missing.")
        try {
            settingsSupport.setDiarizer(false, false)
            compare(findChild(findChild(tab, "row:Speaker Diarization"), "statusText").text, "Failed")
            verify(failureRow.visible)
            verify(failureRow.height > 0)
            // Kept from an earlier run: the next recording tries the models again.
            compare(findChild(tab, "speakerModelsFailureText").text,
                "The speaker models could not load last time: the segmentation model is missing. The next recording "
                + "tries them again; until they load, recordings use basic speaker detection.")
            // Failed in this run: recordings stay in basic mode until a retry.
            settingsSupport.setDiarizer(false, true)
            compare(findChild(tab, "speakerModelsFailureText").text,
                "The speaker models could not load: the segmentation model is missing. Recordings use basic speaker "
                + "detection until they do.")
            const retry = findChild(tab, "speakerModelsRetryButton")
            compare(retry.text, "Retry")
            verify(retry.visible)
            settingsSupport.failSpeakerModels("")
            compare(failureRow.visible, false)
        } finally {
            settingsSupport.failSpeakerModels("")
            settingsSupport.setDiarizer(false, true)
        }
    }

    // ---- Recording -----------------------------------------------------------------

    function test_notesFollowModeAndLanguage_data() {
        return [
            { tag: "save recordings", mode: "saveRecording", language: "en",
              capture: "Audio files are kept alongside transcripts (~1 GB/hr).",
              note: "Using optimized English-only models for better accuracy." },
            { tag: "transcribe only", mode: "transcribeOnly", language: "auto",
              capture: "Audio is deleted after transcription. Only text is kept.",
              note: "Using multilingual models \u2014 may be slightly less accurate for English." },
            { tag: "french", mode: "saveRecording", language: "fr",
              capture: "Audio files are kept alongside transcripts (~1 GB/hr).",
              note: "Using multilingual models \u2014 may be slightly less accurate for English." },
        ]
    }

    function test_notesFollowModeAndLanguage(data) {
        const tab = openTab("recording")
        pick(findChild(tab, "modeRow"), data.mode)
        compare(AppState.settings.recordingMode, data.mode)
        compare(layouts.storedSetting("vondrel.recordingMode"), data.mode)
        compare(findChild(findChild(tab, "captureNote"), "note").text, data.capture)
        pick(findChild(tab, "languageRow"), data.language)
        compare(layouts.storedSetting("Vondrel.transcriptionLanguage"), data.language)
        compare(findChild(findChild(tab, "languageNote"), "note").text, data.note)
    }

    function test_inputSourceSetsTheCaptureMode() {
        const tab = openTab("recording")
        const picker = pick(findChild(tab, "sourceRow"), "systemAudio")
        compare(AppState.recording.captureMode, "systemAudio")
        compare(picker.displayText, "System audio (Zoom / Meet)")
    }

    function test_recordingNoticeCannotBeTurnedOn() {
        const tab = openTab("recording")
        const toggle = findChild(findChild(tab, "noticeRow"), "toggle")
        const page = tab.window.page
        page.contentY = page.contentHeight - page.height
        verify(!toggle.enabled)
        mouseClick(toggle)
        verify(!toggle.checked)
    }

    function test_countCountsTheLibrary_data() {
        return [{ tag: "none", added: 0 }, { tag: "one", added: 1 }, { tag: "two", added: 2 }]
    }

    function test_countCountsTheLibrary(data) {
        recordings.reset()
        const base = AppState.library.allRecordings.count
        compare(base, 0)
        for (let i = 0; i < data.added; ++i)
            recordings.addRecording("Meeting " + i, false)
        const tab = openTab("recording")
        compare(findChild(tab, "folderNote").text, ["0 recordings", "1 recording", "2 recordings"][data.added])
    }

    // Every option of the menu is drawn whole, whatever value it shows.
    function test_menuOptionsAreNotCutToTheShownValue_data() {
        const rows = []
        for (const mode of ["Day", "Night"])
            for (const menu of [{ tab: "recording", row: "languageRow" }, { tab: "recording", row: "modeRow" },
                                { tab: "models", row: "tierRow" }, { tab: "models", row: "summaryModelRow" }])
                rows.push({ tag: menu.row + "-" + mode, tab: menu.tab, row: menu.row, mode: mode })
        return rows
    }
    function test_menuOptionsAreNotCutToTheShownValue(data) {
        AppState.settings.themeMode = data.mode
        try {
            const tab = openTab(data.tab)
            const picker = findChild(findChild(tab, data.row), "picker")
            verify(picker, data.row)
            mouseClick(picker)
            tryCompare(picker.popup, "opened", true)
            const list = picker.popup.contentItem
            frames.rendered(list)
            for (const option of picker.options) {
                list.positionViewAtIndex(picker.options.indexOf(option), ListView.Contain)
                const shown = findChild(list, "option:" + option.id)
                verify(shown, option.id)
                const label = shown.contentItem
                verify(label.width >= label.implicitWidth, option.text + ": " + label.width + " < " + label.implicitWidth)
                verify(shown.width <= list.width)
            }
            // Inside the window it opens in.
            const left = picker.popup.background.mapToItem(null, 0, 0).x
            verify(left >= 0 && left + picker.popup.width <= testCase.width, left + " + " + picker.popup.width)
            picker.popup.close()
        } finally {
            AppState.settings.themeMode = "System"
        }
    }

    function test_folderHeadingIsDrawnOverNothing_data() {
        const rows = []
        for (const mode of ["Day", "Night"])
            for (const tab of ["recording", "general"])
                rows.push({ tag: tab + "-" + mode, tab: tab, mode: mode })
        return rows
    }
    function test_folderHeadingIsDrawnOverNothing(data) {
        AppState.settings.themeMode = data.mode
        try {
            for (let i = 0; i < 12; ++i)
                recordings.addRecording("Meeting " + i, false)
            const tab = openTab(data.tab)
            const textNamed = (item, text) => {
                if (item.text === text)
                    return item
                for (let i = 0; i < item.children.length; ++i) {
                    const found = textNamed(item.children[i], text)
                    if (found)
                        return found
                }
                return null
            }
            const heading = textNamed(findChild(tab, "folderBlock"), "Recordings folder")
            verify(heading)
            const box = item => {
                const at = item.mapToItem(tab, 0, 0)
                return { x: at.x, y: at.y, right: at.x + item.width, bottom: at.y + item.height }
            }
            const meets = (a, b) => a.x < b.right && b.x < a.right && a.y < b.bottom && b.y < a.bottom
            const headingBox = box(heading)
            verify(headingBox.right - headingBox.x >= heading.implicitWidth, "the heading is whole")
            for (const name of ["folderNote", "openFolderButton", "changeFolderButton"]) {
                const other = findChild(tab, name)
                if (!other.visible)
                    continue
                verify(!meets(headingBox, box(other)), name + " is clear of the heading")
            }
            // The path starts below them.
            const path = box(findChild(tab, "folderPath"))
            verify(path.y >= box(findChild(tab, "changeFolderButton")).bottom)
        } finally {
            AppState.settings.themeMode = "System"
        }
    }

    function test_openInFileManagerReachesTheOpener() {
        const tab = openTab("recording")
        compare(findChild(tab, "folderPath").text, AppState.settings.recordingsFolderPath)
        // The Storage card is the last: scrolled into view first.
        const button = findChild(tab, "openFolderButton")
        const page = tab.window.page
        page.contentY = page.contentHeight - page.height
        mouseClick(button)
        const url = "file://" + encodeURI(AppState.settings.recordingsFolderPath)
        tryVerify(() => chats.openedURLs().indexOf(url) >= 0, 5000, JSON.stringify(chats.openedURLs()))
    }

    // The summary row says what the choice runs on now, or that nothing can
    // and why, and follows the key, the offline switch and the choice.
    function test_theSummaryRowSaysWhatRunsOrThatNothingCan() {
        AppState.settings.aiSummaryModel = "localBest"
        const tab = openTab("models")
        const runs = findChild(tab, "summaryModelRuns")
        verify(runs)
        verify(runs.text.startsWith("Nothing can run it now. "), runs.text)
        compare(runs.text, "Nothing can run it now. " + AppState.ai.summaryModelRuns.substring(24))
        verify(runs.visible)

        AppState.settings.aiSummaryModel = "gpt4o"
        tryCompare(runs, "text", "Nothing can run it now. Add your OpenAI API key in Settings to use ChatGPT for summaries.")
        AppState.settings.aiSummaryModel = "sonnet"
        verify(runs.text.startsWith("Nothing can run it now. Add your Claude API key"), runs.text)
        AppState.ai.apiKeyInput = "sk-ant-test-key"
        AppState.ai.saveAPIKey()
        tryCompare(runs, "text", "Runs in the cloud, at Anthropic.")
        AppState.settings.setOfflineMode(true)
        tryCompare(runs, "text",
                   "Nothing can run it now. Offline mode is active. Switch to a local model or disable offline mode to use cloud AI.")
        AppState.settings.setOfflineMode(false)
        tryCompare(runs, "text", "Runs in the cloud, at Anthropic.")
    }

    // Settings name the repository and the folder of the chosen tier for the
    // transcription language, as a user placing the files by hand needs them.
    function test_theTierRowNamesItsRepositoryAndFolder_data() {
        return [
            { tag: "Quick in English", tier: "fast", language: "en", repository: "openai/whisper-tiny.en" },
            { tag: "Balanced in German", tier: "balanced", language: "de", repository: "openai/whisper-small" },
            { tag: "Best", tier: "best", language: "en", repository: "openai/whisper-large-v3-turbo" },
        ]
    }

    function test_theTierRowNamesItsRepositoryAndFolder(data) {
        AppState.settings.transcriptionTier = data.tier
        AppState.settings.transcriptionLanguage = data.language
        const tab = openTab("models")
        const placement = findChild(tab, "tierPlacement")
        verify(placement && placement.visible)
        verify(placement.text.startsWith("Its files come from " + data.repository + " on the Hugging Face Hub and go in "),
               placement.text)
        verify(placement.text.endsWith("/Vondrel/huggingface/models/" + data.repository + "."), placement.text)
    }
}
