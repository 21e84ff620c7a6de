import QtQuick
import QtTest
import VondrelCore
import VondrelMac

TestCase {
    id: testCase
    name: "NetworkActivityView"
    when: windowShown
    visible: true
    width: 720
    height: 640

    VondrelTheme { id: lightTheme; scheme: VondrelTheme.Light }

    // A broken binding, a binding loop or a missing name shows as a warning.
    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: viewComponent
        NetworkActivityView {
            width: 700
            height: 620
        }
    }

    // Answers the save panel as the test says: a URL, or "" for cancel.
    QtObject {
        id: fakeChooser
        property var answer: ""
        property int asked: 0
        property string proposedName
        function choose(name, done) {
            asked += 1
            proposedName = name
            done(answer)
        }
    }

    function makeView(store, properties) {
        const view = createTemporaryObject(viewComponent, testCase,
            Object.assign({ store: store, fileChooser: fakeChooser }, properties || {}))
        verify(view)
        return view
    }

    function chips(view) {
        const row = findChild(view, "filterChips")
        const result = []
        for (let i = 0; i < row.count; ++i) {
            const chip = row.itemAtIndex(i)
            result.push(chip.modelData.label + ":" + chip.count)
        }
        return result
    }

    function chip(view, raw) {
        return findChild(view, "chip:" + raw)
    }

    function listHosts(view) {
        const list = findChild(view, "entryList")
        const hosts = []
        for (let i = 0; i < list.count; ++i)
            hosts.push(list.model.items[i].host)
        return hosts
    }

    function rowAt(view, index) {
        const list = findChild(view, "entryList")
        list.positionViewAtIndex(index, ListView.Beginning)
        return list.itemAtIndex(index)
    }

    function test_summaryLine_data() {
        return [
            { tag: "offline", offline: true, records: 2, text: "Offline mode enabled. Vondrel will make zero network requests." },
            { tag: "none", offline: false, records: 0, text: "No network requests today. All processing is on-device." },
            { tag: "one", offline: false, records: 1, text: "Vondrel has made 1 network request today." },
            { tag: "two", offline: false, records: 2, text: "Vondrel has made 2 network requests today." },
        ]
    }

    function test_summaryLine(data) {
        const store = networkLogs.makeStore()
        for (let i = 0; i < data.records; ++i)
            networkLogs.record(store, "huggingface.co", "model-download", 200)
        const view = makeView(store, { isOfflineMode: data.offline })
        compare(findChild(view, "headerSubtitle").text, data.text)
    }

    function test_emptyState() {
        const view = makeView(networkLogs.makeStore())
        verify(findChild(view, "emptyState").visible)
        verify(!findChild(view, "entryList").visible)
        compare(findChild(view, "howItWorksRows").count, 5)
        compare(chips(view), ["All:0"])
        compare(findChild(view, "exportButton").enabled, false)
        compare(findChild(view, "offlineCard").visible, false, "no handler, no offline card")

        // The how-it-works card keeps to the bottom of the screen, 24 points in.
        const card = findChild(view, "howItWorksCard")
        const bottomGap = function() { return Math.round(view.height - card.mapToItem(view, 0, card.height).y) }
        tryCompare(card, "width", view.width - 48)
        tryVerify(function() { return bottomGap() === 24 }, 1000, "24 points below the card")
        view.height = 900
        tryVerify(function() { return bottomGap() === 24 }, 1000, "still at the bottom when the screen grows")
    }

    function test_unavailableStore() {
        const view = makeView(networkLogs.makeUnavailableStore())
        compare(findChild(view, "headerSubtitle").text, "The network log is unavailable.")
        verify(findChild(view, "emptyState").visible)
        compare(chips(view), ["All:0"])
    }

    function test_chipsFilterAndAll() {
        const store = networkLogs.makeStore()
        networkLogs.record(store, "huggingface.co", "model-download", 200)
        networkLogs.record(store, "hf.co", "model-download", 200)
        let view = makeView(store)
        compare(chips(view), ["All:2", "Model Download:2"])

        networkLogs.record(store, "api.openai.com", "ai-inference", 200)
        view = makeView(store)
        compare(chips(view), ["All:3", "Model Download:2", "AI Inference:1"])
        compare(listHosts(view), ["api.openai.com", "hf.co", "huggingface.co"])

        mouseClick(chip(view, "ai-inference"))
        compare(listHosts(view), ["api.openai.com"])
        verify(chip(view, "ai-inference").isSelected)
        // The chip takes the accent colour gradually.
        const selected = findChild(chip(view, "ai-inference"), "chipBackground")
        verify(!Qt.colorEqual(selected.color, VondrelColors.accent))
        tryVerify(function() { return Qt.colorEqual(selected.color, VondrelColors.accent) })
        mouseClick(chip(view, "all"))
        compare(listHosts(view), ["api.openai.com", "hf.co", "huggingface.co"])
    }

    function test_newRecordsCountAtOnceAndListLater() {
        const store = networkLogs.makeStore()
        networkLogs.record(store, "huggingface.co", "model-download", 200)
        const view = makeView(store)
        networkLogs.record(store, "hf.co", "model-download", 200)
        compare(findChild(view, "headerSubtitle").text, "Vondrel has made 2 network requests today.")
        compare(chips(view), ["All:2", "Model Download:2"])
        compare(listHosts(view), ["huggingface.co"], "the list waits for the next filter change")
        mouseClick(chip(view, "model-download"))
        compare(listHosts(view), ["hf.co", "huggingface.co"])
    }

    function test_titleIconAndColour() {
        const store = networkLogs.makeStore()
        let view = makeView(store)
        let icon = findChild(view, "titleIcon")
        compare(icon.name, "checkmark.shield.fill")
        compare(icon.color, VondrelColors.mint)

        networkLogs.record(store, "tracker.example", "ai-inference", 200)
        compare(icon.name, "exclamationmark.shield.fill")
        compare(icon.color, VondrelColors.accent)
        view.isOfflineMode = true
        compare(icon.name, "airplane")
        compare(icon.color, VondrelColors.accent, "anomalies keep the accent while offline")
    }

    function test_switchCallsTheHandlerOnly() {
        let calls = 0
        const view = makeView(networkLogs.makeStore(), { toggleOfflineModeHandler: function() { calls += 1 } })
        const card = findChild(view, "offlineCard")
        verify(card.visible)
        const toggle = findChild(view, "offlineSwitch")
        compare(toggle.checked, true)
        compare(findChild(view, "offlineTitle").text, "Network Enabled")
        mouseClick(toggle)
        compare(calls, 1)
        compare(toggle.checked, true, "the switch waits for the caller's flag")
        mouseClick(toggle)
        compare(calls, 2)
        view.isOfflineMode = true
        compare(toggle.checked, false)
        compare(findChild(view, "offlineTitle").text, "Network Disabled")
    }

    function test_statusColours_data() {
        return [
            { tag: "none", status: 0, role: "tertiary", text: "\u2014" },
            { tag: "204", status: 204, role: "mint", text: "204" },
            { tag: "301", status: 301, role: "accent", text: "301" },
            { tag: "503", status: 503, role: "accent", text: "503" },
        ]
    }

    function test_statusColours(data) {
        compare(NetworkActivityRules.statusColorRole(data.status), data.role)
        const store = networkLogs.makeStore()
        networkLogs.record(store, "huggingface.co", "model-download", data.status)
        const view = makeView(store)
        const status = findChild(rowAt(view, 0), "status")
        compare(status.text, data.text)
        const expected = data.role === "mint" ? VondrelColors.mint
                       : data.role === "accent" ? VondrelColors.accent : lightTheme.textTertiary
        compare(status.color, expected)
    }

    // A request that got no answer says why: "Failed" in the row, the reason in the detail.
    function test_aFailedRequestShowsItsFailureInWords() {
        const reason = "Could not connect to the server (Could not resolve host: huggingface.co)"
        const store = networkLogs.makeStore()
        networkLogs.record(store, "huggingface.co", "model-download", 0)
        networkLogs.record(store, "huggingface.co", "model-download", 0, reason)
        const view = makeView(store)
        const failed = rowAt(view, 0)
        const status = findChild(failed, "status")
        compare(status.text, "Failed")
        compare(status.color, VondrelColors.accent)
        verify(status.width >= status.implicitWidth, "the word is not cut")
        compare(NetworkActivityRules.statusColorRole(0, reason), "accent")
        mouseClick(failed, 40, 12)
        compare(findChild(failed, "detail:Failure").text, reason)
        verify(findChild(failed, "detail:What was NOT sent"))

        const unanswered = rowAt(view, 1)
        compare(findChild(unanswered, "status").text, "\u2014", "no failure recorded: the dash as before")
        mouseClick(unanswered, 40, 12)
        compare(findChild(unanswered, "detail:Failure"), null)
    }

    function test_detailAndAnomaly() {
        const store = networkLogs.makeStore()
        networkLogs.record(store, "huggingface.co", "model-download", 200)
        networkLogs.record(store, "tracker.example", "ai-inference", 200)
        const view = makeView(store)
        const anomalous = rowAt(view, 0)
        const plain = rowAt(view, 1)
        compare(findChild(anomalous, "host").color, VondrelColors.accent)
        compare(findChild(anomalous, "categoryIcon").name, "exclamationmark.triangle.fill")
        verify(findChild(anomalous, "rowTint").color.a > 0)
        compare(findChild(plain, "rowTint").color.a, 0)

        mouseClick(anomalous, 40, 12)
        verify(findChild(anomalous, "detail").visible)
        // It opens over time, not at once.
        const reveal = findChild(anomalous, "detailReveal")
        const fullHeight = findChild(anomalous, "detail").height
        verify(reveal.height < fullHeight)
        tryCompare(reveal, "height", fullHeight)
        verify(findChild(anomalous, "anomalyWarning").visible)
        const hash = findChild(anomalous, "detail:Body hash").text
        compare(hash.length, 17)
        compare(hash[16], "\u2026")
        // The chain's wording says what it covers.
        const chainHelp = findChild(anomalous, "detail:Chain hash").help
        verify(chainHelp.indexOf("host, path, method, category, bytes sent and body hash") >= 0, chainHelp)
        verify(chainHelp.indexOf("every field") >= 0, chainHelp)
        compare(findChild(anomalous, "detail:Method").help, "")

        mouseClick(plain, 40, 12)
        tryVerify(function() { return !findChild(anomalous, "detail").visible }, 1000, "opening one row closes the other")
        verify(findChild(plain, "detail").visible)
        verify(!findChild(plain, "anomalyWarning").visible)
        mouseClick(plain, 40, 12)
        verify(findChild(plain, "detail").visible, "it fades out before it goes")
        tryVerify(function() { return !findChild(plain, "detail").visible })
    }

    function test_export() {
        const store = networkLogs.makeStore()
        networkLogs.record(store, "huggingface.co", "model-download", 200)
        networkLogs.record(store, "api.openai.com", "ai-inference", 200)
        const view = makeView(store)
        mouseClick(chip(view, "ai-inference"))

        // Cancelled: nothing is written.
        fakeChooser.answer = ""
        fakeChooser.asked = 0
        const target = networkLogs.fileUrl("export.json")
        mouseClick(findChild(view, "exportButton"))
        compare(fakeChooser.asked, 1)
        compare(fakeChooser.proposedName, "vondrel-network-log.json")
        compare(networkLogs.read(target), "")

        // The whole log, whatever the filter.
        fakeChooser.answer = target
        mouseClick(findChild(view, "exportButton"))
        const file = JSON.parse(networkLogs.read(target))
        compare(file.entryCount, 2)
        compare(file.entries[0].host, "api.openai.com")

        // A write that fails says so.
        fakeChooser.answer = networkLogs.fileUrl("export.json/inside.json") // under a plain file
        mouseClick(findChild(view, "exportButton"))
        const alert = findChild(view, "exportAlert")
        tryCompare(alert, "opened", true)
        verify(view.exportError !== "")
        compare(alert.title, "Export failed")
        compare(findChild(alert.contentItem, "alertMessage").text, view.exportError)
        mouseClick(findChild(alert.contentItem, "alertAcceptButton"))
        compare(view.exportError, "")
        tryCompare(alert, "visible", false)
    }
}
