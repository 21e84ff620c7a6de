pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore

// The phone's first-run screen over its flow: progress marks, the step's
// title and subtitle, the step's controls and a footer that moves on or, on
// the last step, finishes. It changes the flow only through the flow's
// operations and never checks iCloud itself; what finishing and opening the
// system settings do is the embedder's, through `finish` and
// `openSystemSettings`. Colours from `theme`, fonts at scale 1.
// The file name begins with a small letter, which no QML type name may, so
// an embedder loads it by address: qrc:/qt/qml/VondrelCore/qml/iOSOnboardingView.qml.
Rectangle {
    id: screen

    required property IOSOnboardingFlow flow
    property VondrelTheme theme: VondrelTheme {}

    signal finish()
    signal openSystemSettings()

    // The granted and connected dots: the desktop offers no standard green,
    // so a fixed one that reads on both schemes.
    readonly property color green: "#34b35a"
    readonly property string step: screen.flow.currentStep
    readonly property var stepTexts: OnboardingOptions.iOSOnboardingStep(screen.step)

    implicitWidth: 390
    implicitHeight: 844
    color: theme.background

    // A dot in the status colour and the status text.
    component StatusRow: Row {
        id: statusRow
        required property VondrelTheme theme
        required property color dotColor
        required property string text

        spacing: 10
        Rectangle {
            objectName: "dot"
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: statusRow.dotColor
        }
        Text {
            objectName: "statusText"
            anchors.verticalCenter: parent.verticalCenter
            text: statusRow.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(14, Font.Medium, 1)
            color: statusRow.theme.text
        }
    }

    // White text on an accent face with rounded corners; its width follows
    // the text.
    component FilledButton: AbstractButton {
        id: filled
        required property VondrelTheme theme
        property real sidePadding: 20
        property real faceHeight: 38
        property real cornerRadius: 9
        property real fontSize: 14
        property real faceOpacity: 1
        property real textOpacity: 1

        leftPadding: sidePadding
        rightPadding: sidePadding
        implicitWidth: leftPadding + implicitContentWidth + rightPadding
        implicitHeight: faceHeight

        contentItem: Text {
            text: filled.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: VondrelFonts.sans(filled.fontSize, Font.DemiBold, 1)
            color: VondrelColors.withOpacity("white", filled.textOpacity)
        }
        background: Rectangle {
            radius: filled.cornerRadius
            color: VondrelColors.withOpacity(filled.theme.accent, filled.faceOpacity)
        }
    }

    // A button with no face of its own.
    component PlainTextButton: AbstractButton {
        id: plain
        required property color textColor
        property font textFont: VondrelFonts.sans(14, Font.Normal, 1)

        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        topPadding: 4
        bottomPadding: 4
        contentItem: Text {
            text: plain.text
            textFormat: Text.PlainText
            font: plain.textFont
            color: plain.textColor
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Row {
            objectName: "progressMarks"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.bottomMargin: 18
            spacing: 6

            Repeater {
                model: OnboardingOptions.iOSOnboardingSteps()
                delegate: Rectangle {
                    id: mark
                    required property var modelData
                    readonly property bool current: mark.modelData.id === screen.step
                    objectName: "mark:" + mark.modelData.id
                    width: mark.current ? 28 : 16
                    height: 4
                    radius: 2
                    color: mark.current ? screen.theme.accent : screen.theme.hairline
                }
            }
        }

        ColumnLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 14

            Text {
                objectName: "stepTitle"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: screen.stepTexts.title ?? ""
                textFormat: Text.PlainText
                font: VondrelFonts.sans(26, Font.DemiBold, 1)
                color: screen.theme.text
            }
            Text {
                objectName: "stepSubtitle"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: screen.stepTexts.subtitle ?? ""
                textFormat: Text.PlainText
                font: VondrelFonts.sans(15, Font.Normal, 1)
                color: screen.theme.textSecondary
            }

            ColumnLayout {
                objectName: "iCloudContent"
                visible: screen.step === "iCloudSync"
                Layout.topMargin: 14
                spacing: 10
                StatusRow {
                    objectName: "iCloudStatus"
                    theme: screen.theme
                    dotColor: screen.flow.iCloudOK ? screen.green : screen.theme.accent
                    text: screen.flow.iCloudOK ? qsTr("iCloud connected") : qsTr("Sign in to iCloud in Settings")
                }
                AbstractButton {
                    id: iCloudOpenSettings
                    objectName: "iCloudOpenSettings"
                    visible: !screen.flow.iCloudOK
                    text: qsTr("Open Settings")
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 5
                    bottomPadding: 5
                    implicitWidth: leftPadding + implicitContentWidth + rightPadding
                    implicitHeight: topPadding + implicitContentHeight + bottomPadding
                    onClicked: screen.openSystemSettings()
                    // The desktop's own button face and font, in the scheme's colours.
                    contentItem: Text {
                        text: iCloudOpenSettings.text
                        textFormat: Text.PlainText
                        font: iCloudOpenSettings.font
                        color: screen.theme.text
                    }
                    background: Rectangle {
                        radius: 6
                        color: iCloudOpenSettings.down ? screen.theme.surfaceAlt : screen.theme.card
                        border.width: 1
                        border.color: screen.theme.hairline
                    }
                }
            }

            ColumnLayout {
                objectName: "microphoneContent"
                visible: screen.step === "microphonePermission"
                Layout.topMargin: 14
                spacing: 8
                StatusRow {
                    objectName: "microphoneStatus"
                    theme: screen.theme
                    dotColor: screen.flow.microphoneStatus === "granted" ? screen.green
                            : screen.flow.microphoneStatus === "denied" ? screen.theme.accent
                            : screen.theme.textSecondary
                    text: ({
                        notDetermined: "Not yet granted",
                        granted: "Granted",
                        denied: "Denied \u2014 open Settings to allow",
                        restricted: "Restricted on this device"
                    })[screen.flow.microphoneStatus] ?? ""
                }
                FilledButton {
                    objectName: "allowMicrophone"
                    visible: screen.flow.microphoneStatus !== "granted"
                    theme: screen.theme
                    text: qsTr("Allow microphone")
                    onClicked: screen.flow.requestMicrophone()
                }
                PlainTextButton {
                    objectName: "microphoneOpenSettings"
                    visible: screen.flow.microphoneStatus === "denied"
                    text: qsTr("Open Settings")
                    textColor: screen.theme.accent
                    textFont: VondrelFonts.sans(12, Font.Normal, 1)
                    onClicked: screen.openSystemSettings()
                }
            }

            ColumnLayout {
                objectName: "callContent"
                visible: screen.step === "callObserverInfo"
                Layout.fillWidth: true
                Layout.topMargin: 14
                spacing: 12
                Text {
                    objectName: "callExplanation"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: qsTr("Phone calls record locally on your device. The other party's voice is captured through your iPhone's microphone when you put the call on speakerphone \u2014 Vondrel never taps the phone line itself.")
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(13, Font.Normal, 1)
                    color: screen.theme.textSecondary
                }
                FilledButton {
                    objectName: "gotIt"
                    theme: screen.theme
                    sidePadding: 22
                    enabled: !screen.flow.callObserverAcknowledged
                    faceOpacity: screen.flow.callObserverAcknowledged ? 0.6 : 1
                    text: screen.flow.callObserverAcknowledged ? "\u2713 " + qsTr("Got it") : qsTr("Got it")
                    onClicked: screen.flow.acknowledgeCallObserver()
                }
            }

            Item {
                objectName: "completionBadge"
                visible: screen.step === "complete"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 30
                implicitWidth: 56
                implicitHeight: 56
                Rectangle {
                    objectName: "badgeShadow"
                    x: 3
                    y: 3
                    width: 56
                    height: 56
                    radius: 28
                    color: VondrelColors.withOpacity(screen.theme.accent, 0.5)
                }
                Rectangle {
                    objectName: "badgeFace"
                    width: 56
                    height: 56
                    radius: 28
                    color: screen.theme.accent
                    Rectangle {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        radius: 9
                        color: "white"
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            objectName: "footer"
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 32

            PlainTextButton {
                objectName: "back"
                visible: screen.step !== "welcome" && screen.step !== "complete"
                text: qsTr("Back")
                textColor: screen.theme.textSecondary
                onClicked: screen.flow.back()
            }
            Item {
                Layout.fillWidth: true
            }
            FilledButton {
                objectName: "continue"
                visible: screen.step !== "complete"
                theme: screen.theme
                sidePadding: 26
                faceHeight: 44
                cornerRadius: 10
                fontSize: 15
                enabled: screen.flow.canAdvance
                faceOpacity: enabled ? 1 : 0.4
                textOpacity: enabled ? 1 : 0.5
                text: screen.step === "welcome" ? qsTr("Get started") : qsTr("Continue")
                onClicked: screen.flow.advance()
            }
            FilledButton {
                objectName: "openVondrel"
                visible: screen.step === "complete"
                theme: screen.theme
                sidePadding: 26
                faceHeight: 44
                cornerRadius: 10
                fontSize: 15
                text: qsTr("Open Vondrel")
                onClicked: screen.finish()
            }
        }
    }
}
