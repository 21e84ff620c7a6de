pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore

// The first-run window's progress row: a numbered dot for each step between
// the welcome and the set-up steps, joined by short lines. Steps already
// passed show a check mark, the current one its title beside its dot.
Row {
    id: indicator

    // The flow's steps in order, as OnboardingOptions.onboardingSteps() gives them.
    property var steps: []
    property string currentStep
    property int currentIndex: 0

    readonly property var countedSteps: steps.filter(step => step.id !== "welcome" && step.id !== "setup")

    spacing: 6

    Repeater {
        model: indicator.countedSteps

        Row {
            id: entry

            required property var modelData
            required property int index

            readonly property int number: index + 1
            readonly property bool isPast: indicator.steps.findIndex(step => step.id === modelData.id)
                                           < indicator.currentIndex
            readonly property bool isCurrent: modelData.id === indicator.currentStep

            spacing: 6

            Row {
                objectName: "stepMarker" + entry.number
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5

                Rectangle {
                    objectName: "stepDot" + entry.number
                    width: 22
                    height: 22
                    radius: 11
                    color: entry.isPast || entry.isCurrent ? VondrelColors.lightAccent : VondrelColors.lightCard
                    Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.InOutQuad } }

                    SymbolIcon {
                        objectName: "stepCheck" + entry.number
                        anchors.centerIn: parent
                        width: 9
                        height: 9
                        visible: entry.isPast
                        name: "checkmark"
                        color: VondrelColors.lightBackground
                    }
                    Text {
                        objectName: "stepNumber" + entry.number
                        anchors.centerIn: parent
                        visible: !entry.isPast
                        textFormat: Text.PlainText
                        text: entry.number
                        font: ControlRules.captionFont(10, Font.DemiBold, 0)
                        color: entry.isCurrent ? VondrelColors.lightBackground : VondrelColors.lightTextTertiary
                        Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.InOutQuad } }
                    }
                }
                Text {
                    objectName: "stepLabel" + entry.number
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.isCurrent
                    textFormat: Text.PlainText
                    text: entry.modelData.title
                    font: VondrelFonts.sans(10, Font.Medium, 1)
                    color: VondrelColors.lightText
                }
            }

            Rectangle {
                objectName: "stepConnector" + entry.number
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.number < indicator.countedSteps.length
                width: 20
                height: 1
                color: entry.isPast ? VondrelColors.withOpacity(VondrelColors.lightAccent, 0.5) : VondrelColors.hairline
            }
        }
    }
}
