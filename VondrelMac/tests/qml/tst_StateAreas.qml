import QtQuick
import QtTest
import VondrelMac

// Each area of the state as QML reaches it through the AppState singleton:
// a value read, an operation invoked or a value written, and its change
// signal seen.
TestCase {
    name: "StateAreas"

    SignalSpy { id: spy }

    function test_area_data() {
        return [
            { tag: "settings", area: "settings", signal: "isOfflineModeChanged",
              act: () => AppState.settings.toggleOfflineMode(),
              check: before => AppState.settings.isOfflineMode === !before.isOfflineMode,
              undo: () => AppState.settings.toggleOfflineMode() },
            { tag: "sheets", area: "sheets", signal: "showSettingsChanged",
              act: () => AppState.sheets.showSettings = true,
              check: () => AppState.sheets.showSettings,
              undo: () => AppState.sheets.showSettings = false },
            { tag: "ai", area: "ai", signal: "showAPIKeyBannerChanged",
              act: () => AppState.ai.beginAPIKeyEntry(),
              check: () => AppState.ai.showAPIKeyBanner && AppState.ai.apiKeyInput === "",
              undo: () => AppState.ai.showAPIKeyBanner = false },
            // Nothing is selected: the play asks for a file and says there is none.
            { tag: "playback", area: "sheets", signal: "alertMessageChanged",
              act: () => AppState.playback.togglePlayback(),
              check: () => !AppState.playback.isPlaying && AppState.sheets.alertMessage.indexOf("sample data") >= 0,
              undo: () => AppState.sheets.alertMessage = "" },
            // This test's program has not been through the first run yet. Starting
            // the flow over selects the recordings folder set in this test's
            // settings (a temporary one), which finishing keeps.
            { tag: "onboarding", area: "onboarding", signal: "hasCompletedOnboardingChanged",
              act: () => { AppState.onboarding.resetOnboarding(); AppState.onboarding.finishOnboarding() },
              check: () => AppState.onboarding.hasCompletedOnboarding && AppState.onboarding.flow !== null
                  && AppState.onboarding.flow.selectedStoragePath.endsWith("/Recordings")
                  && AppState.onboarding.flow.selectedStoragePath.indexOf("/Documents/") < 0,
              undo: () => {} },
            // The program's library may already hold folders: look for this one by name.
            { tag: "library", area: "library", signal: "foldersChanged",
              act: () => AppState.library.createFolder("StateAreas test", "folder", "blue"),
              check: () => AppState.library.folders.some(f => f.name === "StateAreas test")
                  && AppState.library.allRecordings.count >= 0 && AppState.library.allRecordings.items === undefined,
              undo: () => AppState.library.folders.filter(f => f.name === "StateAreas test")
                  .forEach(f => AppState.library.deleteFolder(f.id)) },
            { tag: "processing", area: "processing", signal: "showBatchProgressChanged",
              act: () => AppState.processing.showBatchProgress = true,
              check: () => AppState.processing.showBatchProgress && AppState.processing.batchQueue.count === 0
                  && !AppState.processing.isBatchFinished && AppState.processing.transcriptionStatus === "",
              undo: () => AppState.processing.showBatchProgress = false },
            // Nothing is open: no conversation, and sending leaves the question typed.
            { tag: "knowledge", area: "knowledge", signal: "chatScopeChanged",
              act: () => { AppState.knowledge.chatInput = "Who owns the budget?"
                           AppState.knowledge.chatScope = "All Meetings"
                           AppState.knowledge.sendChatMessage() },
              check: () => AppState.knowledge.chatScope === "All Meetings" && !AppState.knowledge.isChatting
                  && AppState.knowledge.chatInput === "Who owns the budget?" && AppState.knowledge.chatMessages.count === 0
                  && AppState.knowledge.recipes.count === 0,
              undo: () => { AppState.knowledge.chatScope = "This Meeting"; AppState.knowledge.chatInput = "" } },
            { tag: "recording", area: "recording", signal: "captureModeChanged",
              act: () => AppState.recording.captureMode = "systemAudio",
              check: () => AppState.recording.captureMode === "systemAudio" && !AppState.recording.isRecording
                  && AppState.recording.liveSuggestions.count === 0 && AppState.recording.audioLevels.length === 30,
              undo: () => AppState.recording.captureMode = "mic" },
            { tag: "calendar", area: "calendar", signal: "autoRecordEventIDChanged",
              act: () => AppState.calendar.toggleAutoRecord("work/sync"),
              check: () => AppState.calendar.autoRecordEventID === "work/sync"
                  && AppState.calendar.upcomingEvents.count === 0 && AppState.calendar.availableCalendars.count === 0
                  && AppState.calendar.upcomingEvents.items === undefined
                  && !AppState.calendar.hasActiveBrief && AppState.calendar.meetingPopup === null,
              undo: () => AppState.calendar.toggleAutoRecord("work/sync") },
            // The members the main window reaches.
            { tag: "calendar brief", area: "calendar", signal: "activeBriefChanged",
              setup: () => windowStates.showBrief("Weekly sync"),
              act: () => AppState.calendar.dismissBrief(),
              check: () => !AppState.calendar.hasActiveBrief,
              undo: () => {} },
            { tag: "library rename target", area: "library", signal: "renameTargetChanged",
              setup: () => AppState.library.activeRecordingID = "0F8FAD5B-D9CB-469F-A165-70867728950E",
              act: () => AppState.library.beginRenameSpeaker(1, "Speaker 2"),
              check: () => AppState.library.hasRenameTarget && AppState.library.renameTargetSpeakerID === 1
                  && AppState.library.renameTargetLabel === "Speaker 2",
              undo: () => { AppState.library.clearRenameTarget(); AppState.library.activeRecordingID = ""
                            verify(!AppState.library.hasRenameTarget && AppState.library.renameTargetSpeakerID === -1
                                   && AppState.library.renameTargetLabel === "") } },
            // An empty status is a status: the pill shows its spinner alone.
            { tag: "ai local model status", area: "ai", signal: "localModelStatusChanged",
              act: () => windowStates.setLocalModelStatus(""),
              check: () => AppState.ai.hasLocalModelStatus && AppState.ai.localModelStatus === "",
              undo: () => { windowStates.setLocalModelStatus(undefined); verify(!AppState.ai.hasLocalModelStatus) } },
        ]
    }

    function test_area(data) {
        const area = data.tag.split(" ")[0]
        verify(AppState[area] !== null && AppState[area] !== undefined, "AppState." + area)
        if (data.setup)
            data.setup()
        spy.target = null
        spy.signalName = data.signal
        spy.target = AppState[data.area]
        spy.clear()
        const before = { isOfflineMode: AppState.settings.isOfflineMode }
        data.act()
        verify(data.check(before))
        compare(spy.count, 1)
        data.undo()
    }

    function test_networkLogIsTheLogStore() {
        verify(AppState.networkLog !== null)
        verify(AppState.networkLog.isAvailable)
        compare(AppState.networkLog.todayRequestCount, 0)
    }
}
