import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// The home screen's library list on the program's state, as the list's test
// files share it: the list beside the detail column it opens pages in, under
// the window's modals, and the ways to find its rows and open a card's menu.
TestCase {
    id: testCase
    when: windowShown
    visible: true
    width: 1200
    height: 900

    // The list beside the detail column it opens pages in, under the window's modals.
    Component {
        id: windowComponent
        Rectangle {
            property alias list: list
            property alias detail: detail
            property alias modals: modals
            property alias windowState: shownState
            property alias theme: shownTheme
            width: testCase.width
            height: testCase.height
            color: shownTheme.background
            MainWindowState { id: shownState }
            VondrelTheme { id: shownTheme }
            RecordingsList {
                id: list
                x: 40
                y: 30
                width: 520
                windowState: shownState
                theme: shownTheme
            }
            DetailColumn {
                id: detail
                x: 600
                width: 600
                height: parent.height
                windowState: shownState
                theme: shownTheme
            }
            MainWindowModals {
                id: modals
                anchors.fill: parent
                windowState: shownState
                theme: shownTheme
            }
        }
    }

    // A stand-in for the live recording's view, for the live card.
    property Component liveViewComponent: Component {
        Rectangle {
            objectName: "testLiveView"
            implicitHeight: 120
            color: "transparent"
        }
    }

    // The library's saves since the test began.
    property SignalSpy savedSpy: SignalSpy { target: AppState.library; signalName: "librarySaved" }

    property var folderIDs: []

    function init() {
        failOnWarning(/^(?!This plugin does not support propagateSizeHints)/)
        savedSpy.clear()
    }

    function cleanup() {
        clocks.unpin()
        AppState.minuteTick()
        cards.reset()
        layouts.announceRecording(false)
        recordings.reset()
        for (const id of folderIDs)
            AppState.library.deleteFolder(id)
        folderIDs = []
        AppState.sheets.alertMessage = ""
    }

    function makeWindow(scheme) {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        if (scheme !== undefined)
            window.theme.scheme = scheme
        return window
    }

    function makeFolder(name) {
        AppState.library.createFolder(name, "folder", "violet")
        const folder = AppState.library.folders.find(f => f.name === name)
        verify(folder, name)
        folderIDs = folderIDs.concat([folder.id])
        return folder.id
    }

    // The shown rows of one kind ("recordingCard" or "liveRecordingCard") in list order.
    function rows(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name && child.visible)
                found.push(child)
            found = found.concat(rows(child, name))
        }
        return found
    }

    function rowOf(list, name, id) {
        return rows(list, name).find(row => row.recordingID === id || (row.cardContent && row.cardContent.recordingID === id))
    }

    function cardOf(list, id) {
        const card = rowOf(list, "recordingCard", id)
        verify(card, "a card for " + id)
        return card
    }

    function listedIDs(list) {
        return rows(list, "recordingCard").map(card => card.cardContent.recordingID)
            .concat(rows(list, "liveRecordingCard").map(card => card.recordingID))
    }

    function opened(popup) {
        tryCompare(popup, "opened", true)
        return popup
    }

    function openMenu(window, id) {
        const card = cardOf(window.list, id)
        frames.rendered(card)
        mouseClick(card, 60, 30, Qt.RightButton)
        const menu = opened(window.list.contextMenu)
        compare(menu.recordingID, id)
        // Laid out, so that a click lands on the item meant.
        frames.rendered(menu.contentItem)
        return menu
    }

    function menuItem(menu, name) {
        const item = findChild(menu.contentItem, name) || findChild(menu, name)
        verify(item, name)
        return item
    }
}
