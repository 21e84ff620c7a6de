import QtQuick
import VondrelMac

// The model hub page. Its screen comes with the model hub's own work; the
// page already answers the screen's two callbacks.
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

    onBack: AppState.sheets.showModelHub = false
}
