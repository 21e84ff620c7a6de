import QtQuick
import VondrelCore
import VondrelMac

// The root view: until onboarding is finished the first-run flow, at zoom
// 1.0; then the main layout at the window's zoom, whose first showing starts
// the program's services. It answers the menus' ten commands, asks before
// onboarding starts again and opens the page of a recording that starts.
Item {
    id: root
    objectName: "contentView"

    // The window's colours, for the chosen scheme.
    required property VondrelTheme theme

    // The window's view state, handed to every view.
    readonly property MainWindowState windowState: MainWindowState {}
    readonly property bool showsMainLayout: AppState.onboarding.hasCompletedOnboarding
    // The main layout's zoom, easing out to each new level.
    property real displayedZoom: windowState.zoomLevel
    Behavior on displayedZoom {
        NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
    }

    Connections {
        target: NotificationCenter
        function onPosted(name: string) {
            root.answerMenuCommand(name)
        }
    }

    // The views that depend on each value animate its change themselves.
    function answerMenuCommand(name: string) {
        const s = root.windowState
        switch (name) {
        case "vondrelToggleSearch":
            s.showSearch = !s.showSearch
            break
        case "vondrelToggleTranscript":
            s.showTranscriptPanel = !s.showTranscriptPanel
            break
        case "vondrelToggleChat":
            s.inlineChatExpanded = !s.inlineChatExpanded
            break
        case "vondrelDeleteRecording":
            root.askToDeleteShownRecording()
            break
        case "vondrelZoomIn":
            s.zoomIn()
            break
        case "vondrelZoomOut":
            s.zoomOut()
            break
        case "vondrelZoomReset":
            s.resetZoom()
            break
        case "vondrelToggleCommandPalette":
            s.showCommandPalette = !s.showCommandPalette
            if (s.showCommandPalette)
                s.commandPaletteQuery = ""
            break
        case "vondrelToggleShortcuts":
            s.showShortcutsOverlay = !s.showShortcutsOverlay
            break
        case "vondrelToggleTheme":
            AppState.settings.themeMode = AppState.settings.themeMode === "Night" ? "Day" : "Night"
            break
        }
    }

    // Asks about the shown recording. One that is being recorded or
    // transcribed is refused at once (the state keeps it and says why)
    // rather than asked about first.
    function askToDeleteShownRecording() {
        const id = root.windowState.detailRecordingID
        if (id === "")
            return
        if (!AppState.library.canDeleteRecording(id)) {
            AppState.library.deleteRecording(id)
            return
        }
        root.windowState.deleteTargetID = id
    }

    // Onboarding starts again only once the user confirms, from the menus or
    // the settings. The sheets go with the main layout; their flags are
    // cleared so that they do not come back after the first run.
    function restartOnboarding() {
        AppState.sheets.showRestartOnboardingConfirmation = false
        for (const flag of ["showSettings", "showMCPConfig", "showSpeakerManager", "showRecipeSheet"])
            AppState.sheets[flag] = false
        AppState.onboarding.resetOnboarding()
    }

    // Over the first-run window too, so a request never waits unseen. The
    // focus starts on Cancel: Return keeps the settings.
    AlertDialog {
        id: restartOnboardingAlert
        objectName: "restartOnboardingAlert"
        theme: root.theme
        title: qsTr("Restart onboarding?")
        message: qsTr("The set-up step will choose the transcription quality and summary model again and download their models.")
        cancelText: qsTr("Cancel")
        acceptText: qsTr("Restart")
        isDestructive: true
        shown: AppState.sheets.showRestartOnboardingConfirmation
        onAcceptChosen: root.restartOnboarding()
        onCancelChosen: AppState.sheets.showRestartOnboardingConfirmation = false
        onDismissed: AppState.sheets.showRestartOnboardingConfirmation = false
    }

    // A recording that starts opens its page with the live transcript beside it.
    Connections {
        target: AppState.recording
        function onIsRecordingChanged() {
            const id = AppState.recording.liveRecordingID
            if (!AppState.recording.isRecording || id === "")
                return
            root.windowState.detailRecordingID = id
            root.windowState.showTranscriptPanel = true
        }
    }

    // Qt 6.4 cannot bind a Loader's component to this file's ids, so the
    // components reach them unqualified.
    // qmllint disable unqualified
    Loader {
        id: onboardingSlot
        objectName: "onboardingSlot"
        anchors.fill: parent
        active: !root.showsMainLayout
        // The first-run window keeps its light palette whatever the theme.
        sourceComponent: MacOnboardingView {
            // This computer's inputs, detected when the window is made.
            readonly property onboardingGateForm gateInputs: AppState.onboarding.gateInputs()
            flow: AppState.onboarding.flow
            localModels: gateInputs.localModels
            recommendedTranscriptionTier: gateInputs.recommendedTranscriptionTier
            recommendedModelID: gateInputs.recommendedModelID
            hardwareChipName: gateInputs.hardwareChipName
            hardwareRAMGB: gateInputs.hardwareRAMGB // qmllint disable type
            onFinish: AppState.onboarding.finishOnboarding()
            onStartDownloads: (tier, modelID) => AppState.onboarding.startDownloads(tier, modelID)
            // Access granted before this run shows as connected at once.
            Component.onCompleted: flow.refreshCalendarStatus()
        }
    }

    Loader {
        id: mainLayoutSlot
        objectName: "mainLayoutSlot"
        anchors.fill: parent
        active: root.showsMainLayout
        sourceComponent: MainLayout {
            VondrelZoom.factor: root.displayedZoom
            windowState: root.windowState
            theme: root.theme
        }
        // Once per process: the state ignores later calls.
        onLoaded: AppState.startUp()
    }
    // qmllint enable unqualified
}
