import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// Under the panel's turns: "Merge Speakers", which opens a panel that joins
// one speaker of the meeting into another. The picks live in the window
// state; -1 stands for the first and the second speaker.
Item {
    id: section
    objectName: "mergeSpeakersSection"

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property TranscriptPanelModel panelModel

    readonly property real zoom: windowState.zoomLevel
    readonly property var speakers: panelModel.speakers

    implicitHeight: 16 + (windowState.showMergePicker ? picker.implicitHeight : openButton.implicitHeight)

    function start() {
        windowState.mergeFromSpeakerID = speakers[0].speakerID
        windowState.mergeIntoSpeakerID = speakers[1].speakerID
        windowState.showMergePicker = true
    }

    function clearPicks() {
        windowState.showMergePicker = false
        windowState.mergeFromSpeakerID = -1
        windowState.mergeIntoSpeakerID = -1
    }

    function confirm() {
        if (panelModel.mergeSpeakers(windowState.mergeFromSpeakerID, windowState.mergeIntoSpeakerID))
            clearPicks()
    }

    // The option of a speaker id, or of the default position while it is -1.
    function optionIndex(speakerID: int, fallback: int): int {
        for (let i = 0; i < speakers.length; ++i)
            if (speakers[i].speakerID === speakerID)
                return i
        return fallback
    }

    T.AbstractButton {
        id: openButton
        objectName: "mergeSpeakersButton"
        y: 16
        visible: !section.windowState.showMergePicker
        padding: 0
        leftPadding: 14
        rightPadding: 14
        topPadding: 8
        bottomPadding: 8
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        focusPolicy: Qt.StrongFocus
        text: "Merge Speakers"
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: section.start()

        contentItem: Row {
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                name: "person.2.fill"
                color: section.theme.textSecondary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: openButton.text
                font: VondrelFonts.sans(12, Font.Medium, section.zoom)
                color: section.theme.textSecondary
            }
        }
        background: Rectangle {
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: section.theme.hairline
        }
    }

    Rectangle {
        id: picker
        objectName: "mergeSpeakersPanel"
        y: 16
        visible: section.windowState.showMergePicker
        width: section.width
        implicitHeight: pickerColumn.implicitHeight + 32
        radius: 10
        color: section.theme.surface
        border.width: 1
        border.color: section.theme.hairline

        Column {
            id: pickerColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10

            Text {
                text: "MERGE SPEAKERS"
                font: VondrelFonts.tracked(VondrelFonts.mono(10, section.zoom), 1)
                color: VondrelColors.lightAccent
            }

            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Merge"
                    font: VondrelFonts.sans(12, Font.Normal, section.zoom)
                    color: section.theme.textSecondary
                }
                SpeakerPicker {
                    objectName: "mergeFromPicker"
                    width: 140
                    theme: section.theme
                    zoom: section.zoom
                    model: section.speakers
                    Accessible.name: "From"
                    currentIndex: section.optionIndex(section.windowState.mergeFromSpeakerID, 0)
                    onActivated: section.windowState.mergeFromSpeakerID = currentValue
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Into"
                    font: VondrelFonts.sans(12, Font.Normal, section.zoom)
                    color: section.theme.textSecondary
                }
                SpeakerPicker {
                    objectName: "mergeIntoPicker"
                    width: 140
                    theme: section.theme
                    zoom: section.zoom
                    model: section.speakers
                    Accessible.name: "Into"
                    currentIndex: section.optionIndex(section.windowState.mergeIntoSpeakerID, 1)
                    onActivated: section.windowState.mergeIntoSpeakerID = currentValue
                }
            }

            Row {
                spacing: 8
                SmallFilledButton {
                    objectName: "confirmMergeButton"
                    anchors.verticalCenter: parent.verticalCenter
                    windowState: section.windowState
                    theme: section.theme
                    text: "Confirm Merge"
                    horizontalPadding: 14
                    verticalPadding: 6
                    onClicked: section.confirm()
                }
                T.AbstractButton {
                    objectName: "cancelMergeButton"
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.StrongFocus
                    text: "Cancel"
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    onClicked: section.clearPicks()
                    contentItem: Text {
                        text: "Cancel"
                        font: VondrelFonts.sans(12, Font.Medium, section.zoom)
                        color: section.theme.textTertiary
                    }
                }
            }
        }
    }
}
