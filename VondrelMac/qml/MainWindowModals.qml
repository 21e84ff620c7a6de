import QtQuick
import VondrelCore
import VondrelMac

// The main window's sheets and alerts, laid over the whole window. Each opens
// while its value in the state says so and writes that value back however it
// closes. Sheets and alerts stand over everything of the page; the alerts
// over the sheets.
Item {
    id: modals

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property alias renameSheet: renameSheet
    readonly property alias mcpConfigSheet: mcpConfigSheet
    readonly property alias settingsSheet: settingsSheet
    readonly property alias recipeSheet: recipeSheet
    readonly property alias speakerManagerSheet: speakerManagerSheet
    readonly property alias headsUpAlert: headsUpAlert
    readonly property alias deleteRecordingAlert: deleteRecordingAlert
    readonly property alias discardRecordingAlert: discardRecordingAlert
    // A sheet or an alert stands over the window: what lies under it takes
    // no input, dropped files neither.
    readonly property bool showsModal: renameSheet.visible || mcpConfigSheet.visible || settingsSheet.visible
        || recipeSheet.visible || speakerManagerSheet.visible || headsUpAlert.visible || deleteRecordingAlert.visible
        || discardRecordingAlert.visible

    function cancelDeleteRecording() {
        windowState.deleteTargetID = ""
    }

    // The open page closes before the recording goes, so the two changes
    // animate as one. A recording the library refuses to delete (still being
    // recorded or transcribed) keeps its page; the library says why.
    function confirmDeleteRecording() {
        const id = windowState.deleteTargetID
        if (id === "")
            return
        if (windowState.detailRecordingID === id && AppState.library.canDeleteRecording(id))
            windowState.returnHome()
        AppState.library.deleteRecording(id)
        windowState.deleteTargetID = ""
    }

    function cancelDiscardRecording() {
        windowState.discardTargetID = ""
    }

    // Only the recording still in progress: one that ended while the
    // question showed is no longer the live card's to throw away.
    function confirmDiscardRecording() {
        const id = windowState.discardTargetID
        windowState.discardTargetID = ""
        if (id !== "" && AppState.recording.liveRecordingID === id)
            AppState.recording.discardRecording(id)
    }

    // A question about a recording that has ended goes with it.
    Connections {
        target: AppState.recording
        function onLiveRecordingIDChanged() {
            if (modals.windowState.discardTargetID !== AppState.recording.liveRecordingID)
                modals.cancelDiscardRecording()
        }
    }

    ModalSheet {
        id: renameSheet
        objectName: "renameSpeakerSheet"
        theme: modals.theme
        shown: AppState.library.hasRenameTarget
        onDismissed: AppState.library.clearRenameTarget()
        Loader {
            anchors.fill: parent
            focus: true
            active: renameSheet.visible
            // Made in this file's context, so it reaches the window's ids.
            sourceComponent: RenameSpeakerSheet {
                theme: modals.theme // qmllint disable unqualified
                zoom: modals.windowState.zoomLevel // qmllint disable unqualified
                suggestions: RenameSpeakerRules.suggestions(AppState.library.learnedSpeakers, draftName)
                // Taken once as the sheet opens: the save clears the target
                // while the sheet still shows.
                Component.onCompleted: {
                    currentLabel = AppState.library.renameTargetLabel
                    draftName = RenameSpeakerRules.initialName(currentLabel)
                }
                onSaved: name => AppState.library.renameSpeaker(name)
                onCancelled: AppState.library.clearRenameTarget()
            }
        }
    }

    // As tall as its content between 480 and 720 points.
    ModalSheet {
        id: mcpConfigSheet
        objectName: "mcpConfigSheet"
        theme: modals.theme
        sheetWidth: 520
        shown: AppState.sheets.showMCPConfig
        onDismissed: AppState.sheets.showMCPConfig = false
        Loader {
            anchors.fill: parent
            focus: true
            active: mcpConfigSheet.visible
            sourceComponent: MCPConfigView {
                theme: modals.theme // qmllint disable unqualified
                onDismiss: AppState.sheets.showMCPConfig = false
            }
        }
    }
    // The settings window fills its slot in later work.
    ModalSheet {
        id: settingsSheet
        objectName: "settingsSheet"
        theme: modals.theme
        sheetWidth: 680
        sheetHeight: 560
        shown: AppState.sheets.showSettings
        onDismissed: AppState.sheets.showSettings = false
        Loader {
            anchors.fill: parent
            focus: true
            active: settingsSheet.visible
            sourceComponent: LantroveSettingsView {
                onRestartOnboardingRequested: AppState.sheets.confirmRestartOnboarding()
            }
        }
    }
    // The recipes run on the meeting on screen, however the sheet was opened.
    function targetRecipesAtOpenPage() {
        if (AppState.sheets.showRecipeSheet && windowState.detailRecordingID !== "")
            AppState.library.activeRecordingID = windowState.detailRecordingID
    }

    Connections {
        target: AppState.sheets
        function onShowRecipeSheetChanged() {
            modals.targetRecipesAtOpenPage()
        }
        Component.onCompleted: modals.targetRecipesAtOpenPage()
    }

    ModalSheet {
        id: recipeSheet
        objectName: "recipeSheet"
        theme: modals.theme
        sheetWidth: 560
        sheetHeight: 640
        shown: AppState.sheets.showRecipeSheet
        onDismissed: AppState.sheets.showRecipeSheet = false
        Loader {
            anchors.fill: parent
            focus: true
            active: recipeSheet.visible
            sourceComponent: RecipeListView {
                theme: modals.theme // qmllint disable unqualified
                onDismiss: AppState.sheets.showRecipeSheet = false
            }
        }
    }
    ModalSheet {
        id: speakerManagerSheet
        objectName: "speakerManagerSheet"
        theme: modals.theme
        sheetWidth: 420
        sheetHeight: 480
        shown: AppState.sheets.showSpeakerManager
        onDismissed: AppState.sheets.showSpeakerManager = false
        Loader {
            anchors.fill: parent
            focus: true
            active: speakerManagerSheet.visible
            sourceComponent: SpeakerManagerView {
                theme: modals.theme // qmllint disable unqualified
                onDismiss: AppState.sheets.showSpeakerManager = false
            }
        }
    }

    AlertDialog {
        id: headsUpAlert
        objectName: "headsUpAlert"
        theme: modals.theme
        title: AppState.sheets.alertIsNotice ? qsTr("Done") : qsTr("Heads up")
        message: AppState.sheets.alertMessage
        shown: AppState.sheets.alertMessage !== ""
        onAcceptChosen: AppState.sheets.alertMessage = ""
        onDismissed: AppState.sheets.alertMessage = ""
    }

    AlertDialog {
        id: deleteRecordingAlert
        objectName: "deleteRecordingAlert"
        theme: modals.theme
        // Taken as the confirmation opens, so it does not change under the
        // user while it shows.
        property string targetTitle
        onAboutToShow: {
            const title = AppState.library.recordingTitle(modals.windowState.deleteTargetID)
            targetTitle = title === undefined ? "" : title
        }
        title: qsTr("Delete Recording")
        message: targetTitle === ""
            ? qsTr("This will permanently delete the recording, transcript, notes, and audio file. This action cannot be undone.")
            : qsTr("This will permanently delete \u201C%1\u201D: the recording, transcript, notes, and audio file. This action cannot be undone.").arg(targetTitle)
        cancelText: qsTr("Cancel")
        acceptText: qsTr("Delete")
        isDestructive: true
        shown: modals.windowState.deleteTargetID !== ""
        onAcceptChosen: modals.confirmDeleteRecording()
        onCancelChosen: modals.cancelDeleteRecording()
        onDismissed: modals.cancelDeleteRecording()
    }

    // The live card's Cancel: the running time says how much goes. Return
    // keeps the recording (the focus starts on Keep Recording).
    AlertDialog {
        id: discardRecordingAlert
        objectName: "discardRecordingAlert"
        theme: modals.theme
        title: qsTr("Discard this recording (%1)?")
            .arg(MainWindowRules.elapsedTimeLabel(AppState.recording.recordingElapsedSeconds)) // qmllint disable type
        message: qsTr("Its audio and what was transcribed so far are deleted. This action cannot be undone.")
        cancelText: qsTr("Keep Recording")
        acceptText: qsTr("Discard")
        isDestructive: true
        shown: modals.windowState.discardTargetID !== ""
        onAcceptChosen: modals.confirmDiscardRecording()
        onCancelChosen: modals.cancelDiscardRecording()
        onDismissed: modals.cancelDiscardRecording()
    }
}
