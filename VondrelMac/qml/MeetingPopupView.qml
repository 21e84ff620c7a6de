pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// The card of the meeting popup: what starts, when, on which service and
// with whom, and the record and join buttons. A click anywhere else on the
// card dismisses it. Sizes do not follow the zoom setting.
Rectangle {
    id: card

    property MeetingPopupPanel panel
    property bool isDark: false

    readonly property color ink: isDark ? VondrelColors.nightInk : VondrelColors.ink
    readonly property color muted: isDark ? VondrelColors.nightInkMuted : VondrelColors.inkMuted
    readonly property color chipFill: isDark ? VondrelColors.nightCard : VondrelColors.paperDeep

    color: isDark ? VondrelColors.nightSurface : VondrelColors.paper
    radius: 14

    // Anywhere on the card that is not a button.
    MouseArea {
        objectName: "cardArea"
        anchors.fill: parent
        onClicked: card.panel.click()
    }

    Column {
        id: stack
        x: 20; y: 20
        width: card.width - 40
        spacing: 14

        Row {
            spacing: 10
            Rectangle { width: 8; height: 8; radius: 4; color: VondrelColors.tomato; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: "MEETING STARTING NOW"
                font: VondrelFonts.tracked(VondrelFonts.mono(11, 1), 1.5)
                color: VondrelColors.tomato
            }
        }
        Text {
            objectName: "popupTitle"
            width: parent.width
            text: card.panel ? card.panel.title : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: VondrelFonts.serifItalic(18, 1)
            color: card.ink
        }
        Row {
            objectName: "timeRow"
            spacing: 4
            Text {
                objectName: "timeRange"
                textFormat: Text.PlainText
                text: card.panel ? card.panel.timeRangeText : ""
                font: VondrelFonts.sans(12, Font.Normal, 1)
                color: card.muted
            }
            Text { objectName: "serviceDot"; visible: service.text !== ""; text: "\u00B7"; color: card.muted }
            Text {
                id: service
                objectName: "serviceName"
                visible: text !== ""
                textFormat: Text.PlainText
                text: card.panel ? card.panel.serviceName : ""
                font: VondrelFonts.sans(12, Font.Normal, 1)
                color: card.muted
            }
        }
        Column {
            objectName: "attendees"
            visible: card.panel !== null && card.panel.attendeeNames.length > 0
            width: parent.width
            spacing: 6
            Text {
                objectName: "attendeesHeading"
                text: "ATTENDEES"
                font: VondrelFonts.tracked(VondrelFonts.mono(10, 1), 1)
                color: VondrelColors.tomato
            }
            // Rows fill from the left; an item wider than the row stands alone.
            Flow {
                objectName: "attendeeFlow"
                width: parent.width
                spacing: 6
                Repeater {
                    model: card.panel ? card.panel.attendeeNames : []
                    Rectangle {
                        required property string modelData
                        objectName: "attendeeChip"
                        width: name.implicitWidth + 20; height: name.implicitHeight + 6
                        radius: height / 2
                        color: card.chipFill
                        Text {
                            id: name
                            anchors.centerIn: parent
                            text: parent.modelData
                            textFormat: Text.PlainText
                            font: VondrelFonts.sans(12, Font.Normal, 1)
                            color: card.isDark ? VondrelColors.nightInkSoft : VondrelColors.inkSoft
                        }
                    }
                }
            }
        }
        Row {
            id: buttons
            objectName: "buttonRow"
            width: parent.width
            spacing: 8
            readonly property int count: joinButton.visible ? 2 : 1
            Rectangle {
                objectName: "recordButton"
                width: (buttons.width - buttons.spacing * (buttons.count - 1)) / buttons.count
                height: recordLabel.implicitHeight + 18
                radius: 10
                color: VondrelColors.tomato
                InkBorder { objectName: "recordOutline"; cornerRadius: 10; borderWidth: 1.5; isDark: card.isDark }
                Text {
                    id: recordLabel
                    anchors.centerIn: parent
                    objectName: "recordLabel"
                    text: card.panel ? card.panel.recordLabel : "Start Recording"
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(13, Font.Bold, 1)
                    color: card.isDark ? VondrelColors.ink : VondrelColors.paper
                }
                opacity: card.panel === null || card.panel.canRecord ? 1 : 0.5
                MouseArea { anchors.fill: parent; onClicked: card.panel.record() }
            }
            Rectangle {
                id: joinButton
                objectName: "joinButton"
                visible: card.panel !== null && card.panel.hasMeetingLink
                width: (buttons.width - buttons.spacing) / 2
                height: joinLabel.implicitHeight + 18
                radius: 10
                color: card.chipFill
                InkBorder { objectName: "joinOutline"; cornerRadius: 10; borderWidth: 1.5; isDark: card.isDark }
                Text {
                    id: joinLabel
                    anchors.centerIn: parent
                    text: "Join Meeting"
                    font: VondrelFonts.sans(13, Font.DemiBold, 1)
                    color: VondrelColors.violet
                }
                MouseArea { anchors.fill: parent; onClicked: card.panel.join() }
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Auto-dismisses in 30s \u00B7 Click anywhere to dismiss"
            font: VondrelFonts.mono(10, 1)
            color: card.muted
        }
    }

    InkBorder {
        objectName: "cardOutline"
        cornerRadius: 14
        borderWidth: 2
        isDark: card.isDark
    }
}
