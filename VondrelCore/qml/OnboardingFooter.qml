import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The first-run window's footer: Back, the step counter and the button that
// moves on; on the set-up step the Get Started button, enabled once both
// models are ready, and "Finish anyway" beside it while a download has failed.
// Once the set-up has failed, the button says so instead of waiting on.
Item {
    id: footer

    required property OnboardingFlow flow
    // The steps in order, as OnboardingOptions.onboardingSteps() gives them.
    property var steps: []

    signal finish()

    readonly property bool isSetup: flow.currentStep === "setup"
    readonly property bool showsBack: flow.currentStep !== "welcome" && !isSetup
    readonly property var countedSteps: steps.filter(step => step.id !== "welcome" && step.id !== "setup")

    implicitHeight: 40

    T.Button {
        id: backButton
        objectName: "backButton"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: footer.showsBack
        text: qsTr("Back")
        Accessible.name: text
        padding: 4
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        onClicked: footer.flow.goBack()
        background: null
        contentItem: Row {
            spacing: 4
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 9
                height: 9
                name: "chevron.left"
                color: VondrelColors.lightTextSecondary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: backButton.text
                font: VondrelFonts.sans(12, Font.Medium, 1)
                color: VondrelColors.lightTextSecondary
            }
        }
    }

    Text {
        objectName: "stepCounter"
        anchors.centerIn: parent
        visible: footer.showsBack
        textFormat: Text.PlainText
        text: (footer.countedSteps.findIndex(step => step.id === footer.flow.currentStep) + 1)
              + " of " + footer.countedSteps.length
        font: VondrelFonts.mono(10, 1)
        color: VondrelColors.lightTextTertiary
    }

    T.Button {
        id: continueButton
        objectName: "continueButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !footer.isSetup
        enabled: footer.flow.canAdvance
        text: footer.flow.currentStep === "welcome" ? qsTr("Get Started") : qsTr("Continue")
        Accessible.name: text
        leftPadding: 22
        rightPadding: 22
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 38
        onClicked: footer.flow.advance()
        background: Rectangle {
            radius: 9
            color: VondrelColors.lightAccent
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: continueButton.text
            verticalAlignment: Text.AlignVCenter
            font: VondrelFonts.sans(13, Font.DemiBold, 1)
            color: VondrelColors.lightBackground
        }
    }

    T.Button {
        id: finishAnywayButton
        objectName: "finishAnywayButton"
        anchors.right: getStartedButton.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: footer.isSetup && footer.flow.downloadFailed && !footer.flow.modelsReady
        text: qsTr("Finish anyway")
        Accessible.name: text
        padding: 4
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        onClicked: footer.finish()
        background: null
        contentItem: Text {
            textFormat: Text.PlainText
            text: finishAnywayButton.text
            font: VondrelFonts.sans(12, Font.Medium, 1)
            color: VondrelColors.lightTextSecondary
        }
    }

    T.Button {
        id: getStartedButton
        objectName: "getStartedButton"
        readonly property bool ready: footer.flow.modelsReady
        readonly property bool failed: footer.flow.setupFailed
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: footer.isSetup
        enabled: ready
        text: ready ? qsTr("Get Started") : failed ? qsTr("Set-up failed") : qsTr("Setting up…")
        Accessible.name: text
        Accessible.description: footer.flow.setupFailureAdvice
        leftPadding: 26
        rightPadding: 26
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 40
        onClicked: footer.finish()
        background: Rectangle {
            radius: 9
            color: getStartedButton.ready ? VondrelColors.lightAccent : VondrelColors.lightCard
        }
        contentItem: Row {
            spacing: 6
            Spinner {
                objectName: "setupSpinner"
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                visible: !getStartedButton.ready && !getStartedButton.failed
                color: VondrelColors.lightTextTertiary
            }
            SymbolIcon {
                objectName: "setupFailedMark"
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                visible: getStartedButton.failed && !getStartedButton.ready
                name: "exclamationmark.triangle.fill"
                color: VondrelColors.lightAccent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: getStartedButton.text
                font: VondrelFonts.sans(14, Font.DemiBold, 1)
                color: getStartedButton.ready ? VondrelColors.lightBackground : VondrelColors.lightTextTertiary
            }
        }
    }
}
