import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// What the onboarding slot shows until the first-run flow arrives: where the
// recordings are kept and the way on. It is handed the flow's inputs for this
// computer already.
Item {
    id: page

    required property VondrelTheme theme
    required property onboardingGateForm gateInputs

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(page.width - 80, 520)
        spacing: 16

        Label {
            text: "Welcome to Vondrel"
            font.pixelSize: 28
            color: page.theme.text
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: page.theme.textSecondary
            text: "Recordings and their library file are kept in " + AppState.onboarding.flow.selectedStoragePath + "."
        }
        Button {
            objectName: "finishOnboarding"
            text: "Continue"
            onClicked: AppState.onboarding.finishOnboarding()
        }
    }
}
