import QtQuick
import VondrelCore

// The desktop first-run window: the steps of an OnboardingFlow under a step
// indicator, each page under its title and subtitle, and the footer that
// moves between them. Drawn in the fixed light palette at scale 1, whatever
// the theme or zoom. The view changes the flow's step and choices; the host
// runs the downloads (`startDownloads`) and ends the first run (`finish`),
// and writes the downloads' progress into the flow.
Item {
    id: view
    objectName: "macOnboardingView"

    required property OnboardingFlow flow
    // Option maps of the local summary models, as onboardingModelOptionMap gives them.
    property var localModels: []
    property string recommendedTranscriptionTier: "fast"
    property string recommendedModelID
    property string hardwareChipName
    property int hardwareRAMGB: 0
    // Anything with choose(title, acceptLabel, done); see FolderChooser.
    property var folderChooser: defaultChooser

    // The set-up step's state, kept while the window lives.
    property string selectedModelID: recommendedModelID
    property bool showModelOverride: false

    // The header and page fade in and rise into place on the first showing
    // and again on every change of step.
    property bool animateIn: false
    property bool entranceAnimates: true
    property int entranceDuration: 500

    readonly property var steps: OnboardingOptions.onboardingSteps()
    readonly property var currentStepInfo: OnboardingOptions.onboardingStep(flow.currentStep)

    signal finish()
    signal startDownloads(string tier, string modelID)
    // For a host that opens the system's privacy settings; nothing here emits it.
    signal openSystemSettings()

    function requestDownloads() {
        view.startDownloads(view.recommendedTranscriptionTier, view.selectedModelID)
    }

    function replayEntrance() {
        pageArea.contentY = 0
        entranceAnimates = false
        animateIn = false
        entranceAnimates = true
        entranceDuration = 400
        entranceDelay.restart()
    }

    Component.onCompleted: {
        animateIn = true
        if (flow.currentStep === "setup")
            requestDownloads()
    }

    Connections {
        target: view.flow
        function onCurrentStepChanged() {
            view.replayEntrance()
            // The set-up page asks for the downloads each time it comes into
            // view; the calendar page counts the calendars again.
            if (view.flow.currentStep === "setup")
                view.requestDownloads()
            else if (view.flow.currentStep === "calendarAccess")
                view.flow.countCalendars()
        }
    }

    Timer {
        id: entranceDelay
        interval: 50
        onTriggered: view.animateIn = true
    }

    FolderChooser { id: defaultChooser }

    component Entrance: NumberAnimation {
        easing.type: Easing.OutQuad
    }

    Rectangle {
        anchors.fill: parent
        color: VondrelColors.lightBackground
    }
    // A faint warm glow from the middle of the top edge.
    Canvas {
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const glow = ctx.createRadialGradient(width / 2, 0, 50, width / 2, 0, 400)
            glow.addColorStop(0, VondrelColors.withOpacity(VondrelColors.tomato, 0.03))
            glow.addColorStop(1, VondrelColors.withOpacity(VondrelColors.tomato, 0))
            ctx.fillStyle = glow
            ctx.fillRect(0, 0, width, height)
        }
    }

    Column {
        id: top
        width: view.width

        Item {
            width: 1
            height: 36
        }

        OnboardingStepIndicator {
            objectName: "stepIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            steps: view.steps
            currentStep: view.flow.currentStep
            currentIndex: view.flow.stepIndex
        }

        Item {
            width: 1
            height: 28
        }

        Column {
            x: 40
            width: parent.width - 80
            spacing: 8

            Text {
                objectName: "stepTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: view.currentStepInfo.title ?? ""
                font: VondrelFonts.serifItalic(30, 1)
                color: VondrelColors.lightText
                opacity: view.animateIn ? 1 : 0
                transform: Translate {
                    y: view.animateIn ? 0 : 8
                    Behavior on y { enabled: view.entranceAnimates; Entrance { duration: view.entranceDuration } }
                }
                Behavior on opacity { enabled: view.entranceAnimates; Entrance { duration: view.entranceDuration } }
            }
            Text {
                objectName: "stepSubtitle"
                width: parent.width
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.ceil(subtitleMetrics.height) + 3
                textFormat: Text.PlainText
                text: view.currentStepInfo.subtitle ?? ""
                font: VondrelFonts.serif(14, 1)
                color: VondrelColors.lightTextSecondary
                opacity: view.animateIn ? 1 : 0
                transform: Translate {
                    y: view.animateIn ? 0 : 6
                    Behavior on y { enabled: view.entranceAnimates; Entrance { duration: view.entranceDuration } }
                }
                Behavior on opacity { enabled: view.entranceAnimates; Entrance { duration: view.entranceDuration } }
                FontMetrics {
                    id: subtitleMetrics
                    font: VondrelFonts.serif(14, 1)
                }
            }
        }

        // The divider keeps its place on the welcome step, where it is clear.
        Item {
            objectName: "dividerSpace"
            width: parent.width
            height: 37
            Rectangle {
                objectName: "stepDivider"
                x: 40
                y: 16
                width: parent.width - 80
                height: 1
                color: VondrelColors.withOpacity(VondrelColors.tomato, 0.25)
                opacity: view.flow.currentStep === "welcome" ? 0 : 1
            }
        }
    }

    Flickable {
        id: pageArea
        objectName: "pageArea"
        anchors.top: top.bottom
        anchors.bottom: footer.top
        anchors.bottomMargin: 12
        x: 40
        width: view.width - 80
        clip: true
        contentWidth: width
        contentHeight: pages.height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        opacity: view.animateIn ? 1 : 0
        Behavior on opacity { enabled: view.entranceAnimates; Entrance { duration: view.entranceDuration } }

        // An opened model list, and what a failed set-up's ways on do,
        // scroll into view as they come; otherwise the page stays within its
        // bounds as it shrinks.
        onContentHeightChanged: {
            const end = Math.max(0, contentHeight - height)
            const toEnd = view.flow.currentStep === "setup" && (view.showModelOverride || view.flow.setupFailed)
            contentY = toEnd ? end : Math.min(contentY, end)
        }

        Item {
            id: pages
            width: pageArea.width
            height: [welcomePage, recordingModePage, storagePage, calendarPage, setupPage][view.flow.stepIndex].height
            transform: Translate {
                y: view.animateIn ? 0 : 12
                Behavior on y { enabled: view.entranceAnimates; Entrance { duration: view.entranceDuration } }
            }

            OnboardingWelcomePage {
                id: welcomePage
                objectName: "welcomePage"
                width: parent.width
                visible: view.flow.currentStep === "welcome"
            }
            OnboardingRecordingModePage {
                id: recordingModePage
                objectName: "recordingModePage"
                width: parent.width
                visible: view.flow.currentStep === "recordingMode"
                flow: view.flow
            }
            OnboardingStoragePage {
                id: storagePage
                objectName: "storagePage"
                width: parent.width
                visible: view.flow.currentStep === "storageLocation"
                flow: view.flow
                folderChooser: view.folderChooser
            }
            OnboardingCalendarPage {
                id: calendarPage
                objectName: "calendarPage"
                width: parent.width
                visible: view.flow.currentStep === "calendarAccess"
                flow: view.flow
            }
            OnboardingSetupPage {
                id: setupPage
                objectName: "setupPage"
                width: parent.width
                visible: view.flow.currentStep === "setup"
                flow: view.flow
                recommendedTranscriptionTier: view.recommendedTranscriptionTier
                localModels: view.localModels
                hardwareChipName: view.hardwareChipName
                hardwareRAMGB: view.hardwareRAMGB
                selectedModelID: view.selectedModelID
                showModelOverride: view.showModelOverride
                onModelListToggled: view.showModelOverride = !view.showModelOverride
                onModelPicked: modelID => {
                    view.selectedModelID = modelID
                    view.showModelOverride = false
                    view.requestDownloads()
                }
                onRetry: view.requestDownloads()
            }
        }
    }

    OnboardingFooter {
        id: footer
        objectName: "navigationFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        anchors.bottomMargin: 28
        flow: view.flow
        steps: view.steps
        onFinish: view.finish()
    }
}
