pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The first-run page that chooses whether recordings keep their audio: a
// card per recording mode, the chosen one opened to its storage and benefit
// lines, and the legal note of the chosen mode below.
Column {
    id: page

    required property OnboardingFlow flow

    readonly property var modes: OnboardingOptions.recordingModes()
    readonly property var selectedMode: OnboardingOptions.recordingMode(flow.selectedRecordingMode)

    spacing: 12

    Repeater {
        model: page.modes

        T.AbstractButton {
            id: card

            required property var modelData

            readonly property bool isSelected: page.flow.selectedRecordingMode === modelData.id

            objectName: "recordingModeCard_" + modelData.id
            width: page.width
            hoverEnabled: true
            Accessible.role: Accessible.RadioButton
            Accessible.name: modelData.title
            Accessible.checked: isSelected
            leftPadding: 16
            rightPadding: 16
            topPadding: 14
            bottomPadding: 14
            implicitHeight: implicitContentHeight + topPadding + bottomPadding

            onClicked: page.flow.selectedRecordingMode = modelData.id

            background: Rectangle {
                objectName: "cardFace"
                radius: 10
                color: card.isSelected ? VondrelColors.withOpacity(VondrelColors.lightAccent, 0.08)
                     : card.hovered ? VondrelColors.lightSurfaceAlt : VondrelColors.lightSurface
                border.width: 1
                border.color: card.isSelected ? VondrelColors.withOpacity(VondrelColors.lightAccent, 0.4) : "transparent"
                Behavior on color { ColorAnimation { duration: 250; easing.type: Easing.OutQuad } }
                Behavior on border.color { ColorAnimation { duration: 250; easing.type: Easing.OutQuad } }
            }

            contentItem: Column {
                spacing: 8

                Row {
                    width: parent.width
                    spacing: 12

                    OnboardingSelectionDot {
                        anchors.verticalCenter: parent.verticalCenter
                        isSelected: card.isSelected
                    }
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 18
                        SymbolIcon {
                            anchors.centerIn: parent
                            width: 18
                            height: 18
                            name: card.modelData.icon
                            color: card.isSelected ? VondrelColors.lightAccent : VondrelColors.lightTextTertiary
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            textFormat: Text.PlainText
                            text: card.modelData.title
                            font: VondrelFonts.sans(14, Font.DemiBold, 1)
                            color: VondrelColors.lightText
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: card.modelData.summary
                            font: VondrelFonts.sans(11, Font.Normal, 1)
                            color: VondrelColors.lightTextTertiary
                        }
                    }
                }

                RevealFromTop {
                    objectName: "modeDetails"
                    width: parent.width
                    shown: card.isSelected
                    duration: 200

                    Column {
                        x: 54
                        width: parent.width - 54
                        spacing: 6

                        Rectangle {
                            width: parent.width
                            height: 1
                            color: VondrelColors.withOpacity(VondrelColors.hairline, VondrelColors.hairline.a * 0.5)
                        }
                        Row {
                            spacing: 4
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 9
                                height: 9
                                name: "internaldrive"
                                color: VondrelColors.lightTextTertiary
                            }
                            Text {
                                objectName: "storageEstimate"
                                textFormat: Text.PlainText
                                text: card.modelData.storageEstimate
                                font: VondrelFonts.mono(10, 1)
                                color: VondrelColors.lightTextTertiary
                            }
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            text: card.modelData.benefit
                            font: VondrelFonts.sans(10.5, Font.Normal, 1)
                            color: VondrelColors.lightTextSecondary
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        width: page.width
        height: legalColumn.implicitHeight + 28
        radius: 8
        color: VondrelColors.lightSurface
        border.width: 1
        border.color: VondrelColors.withOpacity(VondrelColors.hairline, VondrelColors.hairline.a * 0.5)

        Column {
            id: legalColumn
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 8

            Row {
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 11
                    height: 11
                    name: "scale.3d"
                    color: VondrelColors.lightAccent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Why does this matter?")
                    font: VondrelFonts.sans(11, Font.DemiBold, 1)
                    color: VondrelColors.lightText
                }
            }
            Text {
                objectName: "legalNote"
                width: parent.width
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.ceil(fontMetrics.height) + 2
                textFormat: Text.PlainText
                text: page.selectedMode.legalNote ?? ""
                font: VondrelFonts.sans(10.5, Font.Normal, 1)
                color: VondrelColors.lightTextTertiary
                FontMetrics { id: fontMetrics; font: VondrelFonts.sans(10.5, Font.Normal, 1) }
            }
        }
    }
}
