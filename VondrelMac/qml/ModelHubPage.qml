import QtQuick
import VondrelMac

// The model hub page: the hub's view under the page's Back row, built with
// the program's model manager, whether a key is stored, and the two host
// actions.
FullWindowPage {
    id: hub

    // An empty key asks for the key card instead of storing anything; the
    // page closes so that the card, on the main layout, is seen.
    function saveAPIKey(key: string) {
        if (key === "") {
            AppState.ai.beginAPIKeyEntry()
            AppState.sheets.showModelHub = false
            return
        }
        AppState.ai.apiKeyInput = key
        AppState.ai.saveAPIKey()
    }

    function activateCloudModel() {
        AppState.ai.activateCloudModel()
    }

    content: ModelHubView {
        objectName: "modelHubView"
        manager: AppState.ai.localModelManager
        theme: hub.theme // qmllint disable unqualified
        hasAPIKey: AppState.ai.hasAPIKey
        saveAPIKeyHandler: key => hub.saveAPIKey(key) // qmllint disable unqualified
        activateClaudeHandler: () => hub.activateCloudModel() // qmllint disable unqualified
    }

    onBack: AppState.sheets.showModelHub = false
}
