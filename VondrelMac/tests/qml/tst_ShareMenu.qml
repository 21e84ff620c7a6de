import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The summary's share popover on two meetings' summary columns that share
// one window state: Share toggles it, one meeting's menu closes the other's,
// a click outside or Escape clears the window's field, and a row closes the
// popover before its export asks for a file.
TestCase {
    id: testCase
    name: "ShareMenu"
    when: windowShown
    visible: true
    width: 760
    height: 560

    Component {
        id: hostComponent
        Rectangle {
            id: host
            property alias windowState: state
            property alias theme: palette
            property alias first: firstColumn
            property alias second: secondColumn
            property string firstID: "6f1c2b9e-8d1a-4c7e-9a53-2f0e6d4b7a10"
            property string secondID: "0f8fad5b-d9cb-469f-a165-70867728950e"
            width: testCase.width
            height: testCase.height
            color: palette.background

            MainWindowState { id: state }
            VondrelTheme { id: palette }
            NotesSummaryColumn {
                id: firstColumn
                x: 20
                y: 20
                width: 340
                height: 200
                windowState: state
                theme: palette
                recordingID: host.firstID
                enhancedNotes: "First summary"
                editedLines: []
                badgeModelName: ""
                hasSpeech: true
            }
            NotesSummaryColumn {
                id: secondColumn
                x: 400
                y: 20
                width: 340
                height: 200
                windowState: state
                theme: palette
                recordingID: host.secondID
                enhancedNotes: "Second summary"
                editedLines: []
                badgeModelName: ""
                hasSpeech: true
            }
        }
    }

    function init() {
        failOnWarning(/.*/)
    }

    function cleanup() {
        headers.reset()
        notesSupport.reset()
        recordings.reset()
        AppState.sheets.alertMessage = ""
    }

    function make(values) {
        const host = createTemporaryObject(hostComponent, testCase, values || {})
        verify(host)
        frames.rendered(host)
        return host
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function shareButton(column) {
        return part(column, "shareButton")
    }

    function menuOf(column) {
        const menu = shareButton(column).menu
        verify(menu)
        return menu
    }

    function clickShare(column) {
        const button = shareButton(column)
        mouseClick(button, button.width / 2, button.height / 2)
    }

    function openMenu(host, column) {
        clickShare(column)
        compare(host.windowState.showShareMenu, column.recordingID)
        const menu = menuOf(column)
        tryCompare(menu, "opened", true)
        return menu
    }

    function rows(menu) {
        const found = []
        const column = menu.contentItem
        compare(column.objectName, "shareMenuRows")
        for (let i = 0; i < column.children.length; ++i) {
            const entry = column.children[i]
            for (let j = 0; j < entry.children.length; ++j)
                if (entry.children[j].objectName === "shareMenuRow")
                    found.push(entry.children[j])
        }
        return found
    }

    function test_shareTwiceCloses() {
        const host = make()
        const menu = openMenu(host, host.first)
        clickShare(host.first)
        compare(host.windowState.showShareMenu, "")
        tryCompare(menu, "visible", false)
        // And a third press opens it again: the press on the button is not
        // taken for a press outside.
        openMenu(host, host.first)
    }

    function test_openingOneMeetingsMenuClosesAnother() {
        const host = make()
        const firstMenu = openMenu(host, host.first)
        const secondMenu = openMenu(host, host.second)
        tryCompare(firstMenu, "visible", false)
        verify(secondMenu.opened)
        // The field alone decides, whoever sets it.
        host.windowState.showShareMenu = host.firstID
        tryCompare(firstMenu, "opened", true)
        tryCompare(secondMenu, "visible", false)
    }

    function test_dismissingClearsTheField_data() {
        return [
            { tag: "escape", escape: true },
            { tag: "click outside", escape: false },
        ]
    }
    function test_dismissingClearsTheField(data) {
        const host = make()
        const menu = openMenu(host, host.first)
        if (data.escape)
            keyClick(Qt.Key_Escape)
        else
            mouseClick(host, host.width - 10, host.height - 10)
        compare(host.windowState.showShareMenu, "")
        tryCompare(menu, "visible", false)
        compare(headers.saveRequests(), [], "dismissing exports nothing")
    }

    function test_rowsAsDrawn() {
        const host = make()
        const menu = openMenu(host, host.first)
        compare(menu.width, 220)
        const expected = [
            ["PDF", "doc.richtext"], ["Print", "printer"], ["MS Word", "doc.text.fill"], ["Image", "photo"],
            ["Markdown", "doc.plaintext"], ["E-mail", "envelope"], ["Copy to Clipboard", "doc.on.doc"],
        ]
        const found = rows(menu)
        compare(found.length, expected.length)
        for (let i = 0; i < found.length; ++i) {
            compare(part(found[i], "shareMenuLabel").text, expected[i][0])
            compare(part(found[i], "shareMenuIcon").name, expected[i][1])
            compare(found[i].width, 220 - 16, "rows fill the card inside its 8 of padding")
            // The drawing comes from a theme icon or is painted; never blank.
            verify(part(found[i], "shareMenuIcon").visible)
        }
        // One divider, and it stands between E-mail and Copy to Clipboard.
        const dividers = []
        for (const row of found)
            dividers.push(part(row.parent, "shareMenuDivider").visible)
        compare(dividers, [false, false, false, false, false, false, true])
        // The menu hangs under the button.
        const button = shareButton(host.first)
        const buttonBottom = button.mapToItem(host, 0, button.height).y
        verify(menu.contentItem.mapToItem(host, 0, 0).y > buttonBottom)
    }

    function test_itemClosesThePopoverThenExports_data() {
        return [
            { tag: "PDF", row: 0, request: "Export Summary as PDF", name: "Q3 plan.pdf" },
            { tag: "MS Word", row: 2, request: "Export Summary as Rich Text", name: "Q3 plan.rtf" },
            { tag: "Image", row: 3, request: "Export Summary as Image", name: "Q3 plan.png" },
            { tag: "Markdown", row: 4, request: "Export Summary as Markdown", name: "Q3 plan.md" },
        ]
    }
    function test_itemClosesThePopoverThenExports(data) {
        const id = recordings.addRecording("Q3: plan", false)
        notesSupport.setNotes(id, "", "## Decisions\n- Ship it", "")
        const host = make({ secondID: id })
        const menu = openMenu(host, host.second)
        const row = rows(menu)[data.row]
        mouseClick(row, row.width / 2, row.height / 2)
        // Closed at once; the save chooser is not asked yet.
        compare(host.windowState.showShareMenu, "")
        compare(headers.saveRequests(), [])
        tryCompare(menu, "visible", false)
        tryVerify(() => headers.saveRequests().length > 0)
        compare(headers.saveRequests(), [data.request])
        compare(headers.proposedNames(), [data.name], "the meeting of this menu is the one exported")
        // A cancelled chooser stays silent.
        compare(AppState.sheets.alertMessage, "")
    }

    function test_gallery_data() {
        return [
            { tag: "light", scheme: VondrelTheme.Light },
            { tag: "dark", scheme: VondrelTheme.Dark },
        ]
    }
    function test_gallery(data) {
        const host = make()
        host.theme.scheme = data.scheme
        const menu = openMenu(host, host.first)
        tryCompare(menu, "opacity", 1)
        frames.rendered(host)
        verify(gallery.save(host, "share-menu-" + data.tag))
    }
}
