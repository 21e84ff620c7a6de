import QtQuick
import VondrelCore
import VondrelMac

// The main window once onboarding is finished: one page of four (the model
// hub, the network activity, the compact recorder below 500 points, else the
// sidebar and the detail column), and over it, in this order, the search,
// the command palette and the shortcuts overlays, the sheets and alerts, the
// drop overlay and the status overlays. Files dropped anywhere are imported.
Item {
    id: layout
    objectName: "mainLayout"

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property bool isCompact: MainWindowRules.isCompact(width)
    // The full-window page asked for last lies over the other; going back
    // from it reveals the other when that is still asked for.
    property string topPage: "modelHub"
    readonly property string page: AppState.sheets.showModelHub && AppState.sheets.showNetworkActivity ? topPage
        : AppState.sheets.showModelHub ? "modelHub"
        : AppState.sheets.showNetworkActivity ? "networkActivity"
        : isCompact ? "compact" : "regular"
    // A full-window page covers the window completely once it has come in.
    readonly property bool pageCovers: (modelHubPage.shown && modelHubPage.opacity === 1)
        || (networkActivityPage.shown && networkActivityPage.opacity === 1)

    Connections {
        target: AppState.sheets
        function onShowModelHubChanged() {
            if (AppState.sheets.showModelHub)
                layout.topPage = "modelHub"
        }
        function onShowNetworkActivityChanged() {
            if (AppState.sheets.showNetworkActivity)
                layout.topPage = "networkActivity"
        }
    }

    Rectangle {
        objectName: "regularLayout"
        anchors.fill: parent
        visible: !layout.isCompact && !layout.pageCovers
        color: layout.theme.background

        // The sidebar stands only while no recording's page is open; the host
        // answers its record and settings actions, and the filter is the window's.
        TransitionSlot {
            id: sidebarHost
            objectName: "sidebarHost"
            width: sidebarSlot.item ? (sidebarSlot.item as Item).implicitWidth : 0
            height: parent.height
            shown: layout.windowState.detailRecordingID === ""
            edge: Qt.LeftEdge

            function record() {
                AppState.recording.toggleRecording()
            }

            function openSettings() {
                AppState.sheets.showSettings = true
            }

            Loader {
                id: sidebarSlot
                objectName: "sidebarSlot"
                anchors.fill: parent
                sourceComponent: LantroveSidebar {
                    windowState: layout.windowState // qmllint disable unqualified
                    theme: layout.theme // qmllint disable unqualified
                    onRecord: sidebarHost.record() // qmllint disable unqualified
                    onSettings: sidebarHost.openSettings() // qmllint disable unqualified
                }
            }
        }

        DetailColumn {
            objectName: "detailColumn"
            x: sidebarHost.shown ? sidebarHost.width : 0
            width: parent.width - x
            height: parent.height
            windowState: layout.windowState
            theme: layout.theme

            Behavior on x {
                NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
            }
        }
    }

    Rectangle {
        objectName: "compactLayout"
        anchors.fill: parent
        visible: layout.isCompact && !layout.pageCovers
        color: layout.theme.background

        CompactRecorder {
            objectName: "compactRecorder"
            anchors.fill: parent
            windowState: layout.windowState
            theme: layout.theme
        }
    }

    FullWindowPage {
        id: networkActivityPage
        objectName: "networkActivityPage"
        anchors.fill: parent
        theme: layout.theme
        zoom: layout.windowState.zoomLevel
        shown: layout.page === "networkActivity"
        content: NetworkActivityView {
            objectName: "networkActivityView"
            store: AppState.networkLog
            isOfflineMode: AppState.settings.isOfflineMode
            isDark: layout.theme.isDark // qmllint disable unqualified
            toggleOfflineModeHandler: function() { AppState.settings.toggleOfflineMode() }
        }
        onBack: AppState.sheets.showNetworkActivity = false
    }

    ModelHubPage {
        id: modelHubPage
        objectName: "modelHubPage"
        anchors.fill: parent
        theme: layout.theme
        zoom: layout.windowState.zoomLevel
        shown: layout.page === "modelHub"
    }

    // The search stays away from compact windows; its flag is kept for
    // when the window widens.
    TransitionSlot {
        id: searchLayer
        objectName: "searchOverlayLayer"
        anchors.fill: parent
        shown: layout.windowState.showSearch && !layout.isCompact
        duration: 250

        Loader {
            objectName: "searchOverlaySlot"
            anchors.fill: parent
            active: searchLayer.visible
            sourceComponent: SearchOverlay {
                windowState: layout.windowState // qmllint disable unqualified
                theme: layout.theme // qmllint disable unqualified
            }
        }
    }

    TransitionSlot {
        id: paletteLayer
        objectName: "commandPaletteOverlay"
        anchors.fill: parent
        shown: layout.windowState.showCommandPalette
        hiddenScale: 0.96
        duration: 150
        easingType: Easing.OutQuad

        Loader {
            objectName: "commandPaletteSlot"
            anchors.fill: parent
            active: paletteLayer.visible
            sourceComponent: CommandPalette {
                windowState: layout.windowState // qmllint disable unqualified
                theme: layout.theme // qmllint disable unqualified
            }
        }
    }

    TransitionSlot {
        id: shortcutsLayer
        objectName: "shortcutsOverlayLayer"
        anchors.fill: parent
        shown: layout.windowState.showShortcutsOverlay
        hiddenScale: 0.96
        duration: 150
        easingType: Easing.OutQuad

        Loader {
            objectName: "shortcutsOverlaySlot"
            anchors.fill: parent
            active: shortcutsLayer.visible
            sourceComponent: ShortcutsOverlay {
                windowState: layout.windowState // qmllint disable unqualified
                theme: layout.theme // qmllint disable unqualified
            }
        }
    }

    // Escape closes the topmost overlay only.
    Shortcut {
        objectName: "overlayEscape"
        sequence: "Escape"
        enabled: layout.windowState.showShortcutsOverlay || layout.windowState.showCommandPalette
            || searchLayer.shown
        onActivated: {
            const s = layout.windowState
            if (s.showShortcutsOverlay)
                s.showShortcutsOverlay = false
            else if (s.showCommandPalette)
                s.showCommandPalette = false
            else
                s.showSearch = false
        }
    }

    MainWindowModals {
        id: modals
        objectName: "mainWindowModals"
        anchors.fill: parent
        windowState: layout.windowState
        theme: layout.theme
    }

    // Made only while files are dragged over the window.
    Loader {
        objectName: "dropOverlaySlot"
        anchors.fill: parent
        active: layout.windowState.isDragOver
        sourceComponent: DropOverlay {
            theme: layout.theme // qmllint disable unqualified
        }
    }

    StatusOverlays {
        objectName: "statusOverlays"
        anchors.fill: parent
        windowState: layout.windowState
        theme: layout.theme
    }

    // Files dropped on the window are imported; the state keeps the audio
    // among them and says so when there is none.
    // Only files on this machine: a link, text or a window's own item
    // dragged over it is refused and shows no overlay.
    DropArea {
        objectName: "importDropArea"
        anchors.fill: parent
        // Nothing is dropped behind a sheet or an alert.
        enabled: !modals.showsModal

        function holdsOnlyLocalFiles(urls) {
            if (!urls || urls.length === 0)
                return false
            for (let i = 0; i < urls.length; ++i) {
                if (!String(urls[i]).startsWith("file:///"))
                    return false
            }
            return true
        }

        onEntered: (drag) => {
            if (!holdsOnlyLocalFiles(drag.urls)) {
                drag.accepted = false
                return
            }
            layout.windowState.isDragOver = true
        }
        onExited: layout.windowState.isDragOver = false
        onDropped: (drop) => {
            layout.windowState.isDragOver = false
            if (!holdsOnlyLocalFiles(drop.urls))
                return
            AppState.processing.importDroppedFiles(drop.urls)
            drop.acceptProposedAction()
        }
    }
}
