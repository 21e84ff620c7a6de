import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The settings window in its sheet on the program's state: the tab list,
// the headers, the scheme it draws in, the tint of each tab's cards, the
// About tab's facts, and the gallery.
TestCase {
    id: testCase
    name: "SettingsWindow"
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

    readonly property var tints: ({
        general: VondrelColors.tomato,
        models: VondrelColors.violet,
        recording: VondrelColors.tomato,
        privacy: VondrelColors.mint,
        about: VondrelColors.mustard,
    })

    function init() {
        failOnWarning(/.*/)
        AppState.settings.themeMode = "Day"
    }

    function cleanup() {
        AppState.sheets.showSettings = false
        AppState.settings.themeMode = "System"
        modelHubs.reset()
    }

    function openSettings() {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        AppState.sheets.showSettings = true
        const sheet = window.modals.settingsSheet
        tryCompare(sheet, "opened", true)
        const view = findChild(sheet.contentItem, "lantroveSettingsView")
        verify(view)
        compare(view.width, 680)
        compare(view.height, 560)
        return view
    }

    function selectTab(view, id) {
        mouseClick(findChild(view, "tab:" + id))
        compare(view.selectedTab, id)
        verify(view.tabContent.item)
        frames.rendered(view)
        return view.tabContent.item
    }

    // Every titled card of the tab on screen.
    function sections(view) {
        const found = []
        const visit = item => {
            if (item.objectName.startsWith("section:"))
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                visit(item.children[i])
        }
        visit(view.tabContent.item)
        return found
    }

    function test_sidebarListsTheFiveTabsInOrder() {
        const view = openSettings()
        const labels = ["General", "Models", "Recording", "Privacy", "About"]
        const ids = ["general", "models", "recording", "privacy", "about"]
        ids.forEach((id, index) => compare(findChild(view, "tab:" + id).label, labels[index]))
        compare(view.selectedTab, "general")
    }

    function test_opensOnGeneralEveryTime() {
        let view = openSettings()
        selectTab(view, "privacy")
        // Clicking the selected tab again changes nothing.
        selectTab(view, "privacy")
        mouseClick(findChild(view, "settingsCloseButton"))
        compare(AppState.sheets.showSettings, false)
        view = openSettings()
        compare(view.selectedTab, "general")
        compare(view.showLocationWarning, false)
        compare(view.previousRecordingsPath, "")
        compare(findChild(view, "headerTitle").text, "The small dials.")
    }

    function test_headersFollowTheTab_data() {
        return [
            { tag: "general", eyebrow: "\u2605 GENERAL", title: "The small dials." },
            { tag: "models", eyebrow: "\u2605 MODELS", title: "Models." },
            { tag: "recording", eyebrow: "\u2605 RECORDING", title: "Capture." },
            { tag: "privacy", eyebrow: "\u2605 PRIVACY", title: "On your computer." },
            { tag: "about", eyebrow: "\u2605 ABOUT", title: "Vondrel." },
        ]
    }

    function test_headersFollowTheTab(data) {
        const view = openSettings()
        selectTab(view, data.tag)
        const eyebrow = findChild(findChild(view, "headerEyebrow"), "caption")
        compare(eyebrow.text, data.eyebrow)
        verify(Qt.colorEqual(eyebrow.color, tints[data.tag]), data.tag)
        compare(findChild(view, "headerTitle").text, data.title)
        verify(findChild(view, "headerSubtitle").text.length > 0)
    }

    // Every card of a tab casts the tab's tint; General and Recording share tomato.
    function test_shadowsFollowTheTab_data() {
        return ["general", "models", "recording", "privacy", "about"].map(id => ({ tag: id }))
    }

    function test_shadowsFollowTheTab(data) {
        const view = openSettings()
        selectTab(view, data.tag)
        const cards = sections(view)
        verify(cards.length > 0)
        for (const section of cards)
            verify(Qt.colorEqual(findChild(section.card, "shadow").color, tints[data.tag]), section.objectName)
    }

    // The window's scheme comes from the theme setting, whatever the
    // main window draws in.
    function test_themeModeChoosesTheScheme_data() {
        return [
            { tag: "Night", mode: "Night", background: "#1a1410", surface: "#2a2218", text: "#f4ecd8" },
            { tag: "Day", mode: "Day", background: "#f4ecd8", surface: "#faf5ea", text: "#1a1410" },
        ]
    }

    function test_themeModeChoosesTheScheme(data) {
        AppState.settings.themeMode = data.mode
        const view = openSettings()
        verify(Qt.colorEqual(view.color, data.background))
        verify(Qt.colorEqual(findChild(view, "settingsSidebar").color, data.surface))
        verify(Qt.colorEqual(findChild(view, "headerTitle").color, data.text))
        const firstTitle = findChild(sections(view)[0], "rowTitle")
        verify(Qt.colorEqual(firstTitle.color, data.text))
    }

    function test_pageScrollsUnderAFixedSidebar() {
        const view = openSettings()
        selectTab(view, "general")
        verify(view.page.contentHeight > view.page.height, "General is taller than the window")
        const sidebar = findChild(view, "settingsSidebar")
        const before = sidebar.mapToItem(view, 0, 0).y
        view.page.contentY = view.page.contentHeight - view.page.height
        compare(sidebar.mapToItem(view, 0, 0).y, before)
        verify(findChild(view, "tabHeader").mapToItem(view, 0, 0).y < 0, "the header scrolls away")
    }

    function test_eachTabOpensAtItsTop_data() {
        const rows = []
        for (const mode of ["Day", "Night"])
            for (const [from, to] of [["general", "about"], ["recording", "about"], ["general", "models"],
                                      ["about", "general"]])
                rows.push({ tag: from + " to " + to + " " + (mode === "Night" ? "dark" : "light"),
                            mode: mode, from: from, to: to })
        return rows
    }
    function test_eachTabOpensAtItsTop(data) {
        AppState.settings.themeMode = data.mode
        const view = openSettings()
        selectTab(view, data.from)
        view.page.contentY = Math.max(0, view.page.contentHeight - view.page.height)
        selectTab(view, data.to)
        compare(view.page.contentY, 0)
        verify(findChild(view, "tabHeader").mapToItem(view, 0, 0).y >= 0, "the header shows")
    }

    // ---- About ---------------------------------------------------------------------

    function aboutValue(view, title) {
        return findChild(findChild(view.tabContent.item, "row:" + title), "value").text
    }

    function test_aboutShowsThisComputer_data() {
        return [
            // MemTotal leaves out the kernel's share: 15.6 GiB is a 16 GB machine.
            { tag: "16 GB", meminfo: "MemTotal:       16331512 kB\n", cpuinfo: "model name\t: Test CPU @ 2.40GHz\n",
              machine: "x86_64", chip: "Test CPU @ 2.40GHz", ram: "16 GB" },
            { tag: "no chip name", meminfo: "MemTotal:        8000000 kB\n", cpuinfo: "processor\t: 0\n",
              machine: "aarch64", chip: "aarch64", ram: "8 GB" },
        ]
    }

    function test_aboutShowsThisComputer(data) {
        modelHubs.setSystemTexts(data.meminfo, data.cpuinfo, data.machine)
        const view = openSettings()
        const about = selectTab(view, "about")
        compare(findChild(findChild(about, "section:This computer"), "caption").text, "THIS COMPUTER")
        compare(aboutValue(view, "Chip"), data.chip)
        compare(aboutValue(view, "RAM"), data.ram)
        compare(aboutValue(view, "Free disk"), "200 GB")
    }

    // Each showing of the tab reads the computer again.
    function test_aboutReadsTheComputerEachTimeItShows() {
        const view = openSettings()
        selectTab(view, "about")
        compare(aboutValue(view, "Free disk"), "200 GB")
        modelHubs.setHardware(16, 0)
        selectTab(view, "general")
        modelHubs.setHardware(16, 35)
        selectTab(view, "about")
        compare(aboutValue(view, "Free disk"), "35 GB")
    }

    function test_versionIsTheProgramsOwn() {
        const view = openSettings()
        const about = selectTab(view, "about")
        verify(/^\d+\.\d+\.\d+$/.test(Qt.application.version), Qt.application.version)
        compare(findChild(about, "versionText").text, "v" + Qt.application.version)
    }

    // ---- Gallery -------------------------------------------------------------------

    function test_gallery_data() {
        const rows = []
        for (const scheme of ["light", "dark"])
        {
            for (const id of ["general", "models", "recording", "privacy", "about"])
                rows.push({ tag: id + "-" + scheme, id: id, mode: scheme === "dark" ? "Night" : "Day" })
            rows.push({ tag: "models-speakers-failed-" + scheme, id: "models", mode: scheme === "dark" ? "Night" : "Day",
                        speakerFailure: "the segmentation model could not be read from the cache folder" })
        }
        return rows
    }

    function test_gallery(data) {
        AppState.settings.themeMode = data.mode
        // The diarizer rows as a new user sees them; the test program marks
        // the diarizer failed so that nothing fetches its models.
        settingsSupport.setDiarizer(false, false)
        if (data.speakerFailure)
            settingsSupport.failSpeakerModels(data.speakerFailure)
        try {
            const view = openSettings()
            selectTab(view, data.id)
            // The permission answers arrive from a worker thread.
            if (data.id === "privacy")
                tryCompare(AppState.onboarding.flow, "microphoneStatus", "granted")
            // A painted symbol made with the tab draws on the frame after.
            frames.rendered(view)
            verify(gallery.save(view, "settings-" + data.tag))
        } finally {
            settingsSupport.failSpeakerModels("")
            settingsSupport.setDiarizer(false, true)
        }
    }
}
