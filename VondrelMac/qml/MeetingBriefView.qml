pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// The pre-meeting brief card: the meeting and its attendees, the brief's
// sections and what it was built from. The card changes no state: both
// dismiss controls report through `dismissed`; the parent decides.
BriefCardFrame {
    id: card

    // meetingTitle, attendees, secondsSinceGenerated, content,
    // pastMeetingCount, pastMeetingTitles, failed.
    property var brief: ({})
    property bool isGenerating: false

    signal dismissed()

    readonly property var attendees: brief.attendees || []
    readonly property int pastMeetingCount: brief.pastMeetingCount || 0
    readonly property bool showsLoading: isGenerating && (brief.content || "") === ""

    implicitHeight: stack.implicitHeight

    Column {
        id: stack
        width: card.width

        Rectangle { width: parent.width; height: 2; color: VondrelColors.lightAccent }

        Column {
            width: parent.width
            spacing: 8
            leftPadding: 20; rightPadding: 20; topPadding: 16; bottomPadding: 12

            Item {
                width: parent.width - 40
                height: Math.max(heading.implicitHeight, 26)
                Column {
                    id: heading
                    width: parent.width - 34
                    spacing: 6
                    Text {
                        text: "BRIEF"
                        font: VondrelFonts.tracked(VondrelFonts.mono(10, 1), 2)
                        color: VondrelColors.lightAccent
                    }
                    Text {
                        objectName: "briefTitle"
                        width: parent.width
                        text: card.brief.meetingTitle || ""
                        textFormat: Text.PlainText
                        font: VondrelFonts.serifItalic(20, 1)
                        color: card.theme.text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                Rectangle {
                    objectName: "closeButton"
                    anchors.right: parent.right
                    width: 26; height: 26; radius: 13
                    color: VondrelColors.lightSurface
                    border.color: VondrelColors.hairline
                    Text {
                        anchors.centerIn: parent
                        text: "\u2715"
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: VondrelColors.lightTextTertiary
                    }
                    MouseArea { anchors.fill: parent; onClicked: card.dismissed() }
                }
            }

            Item {
                width: parent.width - 40
                height: Math.max(chips.height, age.implicitHeight)
                Flickable {
                    visible: card.attendees.length > 0
                    width: Math.min(chips.width, parent.width - age.width - 8)
                    height: chips.height
                    contentWidth: chips.width
                    clip: true
                    Row {
                        id: chips
                        objectName: "attendeeChips"
                        spacing: 4
                        Repeater {
                            model: card.attendees.slice(0, 6)
                            Rectangle {
                                id: chip
                                required property string modelData
                                objectName: "attendeeChip"
                                width: chipRow.implicitWidth + 16; height: chipRow.implicitHeight + 6
                                radius: height / 2
                                color: VondrelColors.lightSurface
                                border.color: VondrelColors.hairline
                                Row {
                                    id: chipRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    Text { text: "\u25CF"; font.pixelSize: 8; color: VondrelColors.lightTextTertiary; anchors.verticalCenter: parent.verticalCenter }
                                    Text {
                                        text: chip.modelData
                                        textFormat: Text.PlainText
                                        font: VondrelFonts.sans(10, Font.Medium, 1)
                                        color: VondrelColors.lightTextSecondary
                                    }
                                }
                            }
                        }
                        Rectangle {
                            objectName: "overflowChip"
                            visible: card.attendees.length > 6
                            width: more.implicitWidth + 16; height: more.implicitHeight + 6
                            radius: height / 2
                            color: VondrelColors.lightSurface
                            Text {
                                id: more
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: "+" + (card.attendees.length - 6)
                                font: VondrelFonts.sans(10, Font.Medium, 1)
                                color: VondrelColors.lightTextTertiary
                            }
                        }
                    }
                }
                Row {
                    id: age
                    anchors.right: parent.right
                    spacing: 4
                    SymbolIcon { name: "clock"; width: 9; height: 9; color: VondrelColors.lightTextTertiary; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "ageLabel"
                        textFormat: Text.PlainText
                        text: "Generated " + MeetingBriefRules.relativeTimeText(card.brief.secondsSinceGenerated || 0)
                        font: VondrelFonts.sans(10, Font.Normal, 1)
                        color: VondrelColors.lightTextTertiary
                    }
                }
            }
        }

        Rectangle { x: 20; width: parent.width - 40; height: 1; color: card.theme.hairline }

        BriefLoadingRow {
            objectName: "loadingRow"
            visible: card.showsLoading
            verticalPadding: 24
        }

        Column {
            objectName: "sections"
            visible: !card.showsLoading
            width: parent.width
            spacing: 16
            leftPadding: 20; rightPadding: 20; topPadding: 16; bottomPadding: 16
            Repeater {
                model: card.showsLoading ? [] : MeetingBriefRules.sections(card.brief.content || "")
                Column {
                    id: section
                    required property var modelData
                    objectName: "briefSection"
                    width: card.width - 40
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        text: section.modelData.title.toUpperCase()
                        font: VondrelFonts.tracked(VondrelFonts.mono(10, 1), 1)
                        color: VondrelColors.lightAccent
                    }
                    Column {
                        id: sectionItems
                        width: parent.width
                        spacing: 4
                        Repeater {
                            model: section.modelData.items
                            Rectangle {
                                id: item
                                required property string modelData
                                readonly property bool isTalkingPoint: section.modelData.type === "talkingPoints"
                                // Made before the Column takes it, so not by its parent.
                                width: sectionItems.width
                                height: itemText.implicitHeight + (isTalkingPoint ? 8 : 0)
                                radius: 6
                                color: isTalkingPoint ? VondrelColors.withOpacity(VondrelColors.lightAccent, 0.04) : "transparent"
                                Rectangle {
                                    x: item.isTalkingPoint ? 8 : 4
                                    y: item.isTalkingPoint ? 4 : 6
                                    width: item.isTalkingPoint ? 2 : 4
                                    height: item.isTalkingPoint ? itemText.implicitHeight : 4
                                    radius: item.isTalkingPoint ? 0 : 2
                                    color: item.isTalkingPoint ? VondrelColors.withOpacity(VondrelColors.lightAccent, 0.4) : VondrelColors.lightTextTertiary
                                }
                                Text {
                                    id: itemText
                                    objectName: "briefItem"
                                    x: item.isTalkingPoint ? 18 : 16
                                    y: item.isTalkingPoint ? 4 : 0
                                    width: parent.width - x - (item.isTalkingPoint ? 8 : 0)
                                    text: item.modelData
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    lineHeight: 1.2
                                    font: VondrelFonts.sans(13, Font.Normal, 1)
                                    color: card.theme.text
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle { x: 20; width: parent.width - 40; height: 1; color: card.theme.hairline }

        Item {
            width: parent.width
            height: Math.max(footerText.implicitHeight, dismissButton.height) + 24
            Column {
                id: footerText
                x: 20; y: 12
                width: parent.width - 40 - dismissButton.width - 8
                spacing: 4
                Text {
                    objectName: "footerCount"
                    textFormat: Text.PlainText
                    text: MeetingBriefRules.pastMeetingsText(card.pastMeetingCount, card.brief.failed === true)
                    font: VondrelFonts.sans(11, card.pastMeetingCount < 1 ? Font.Normal : Font.Medium, 1)
                    color: card.pastMeetingCount < 1 ? VondrelColors.lightTextTertiary : VondrelColors.lightTextSecondary
                }
                Text {
                    objectName: "footerTitles"
                    visible: card.pastMeetingCount >= 1 && (card.brief.pastMeetingTitles || []).length > 0
                    width: parent.width
                    text: (card.brief.pastMeetingTitles || []).slice(0, 3).join(" \u2022 ")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: VondrelFonts.sans(10, Font.Normal, 1)
                    color: VondrelColors.lightTextTertiary
                }
            }
            Rectangle {
                id: dismissButton
                objectName: "dismissButton"
                anchors.right: parent.right; anchors.rightMargin: 20
                y: 12
                width: dismissLabel.implicitWidth + 28; height: dismissLabel.implicitHeight + 12
                radius: 6
                color: VondrelColors.lightSurface
                border.color: VondrelColors.hairline
                Text {
                    id: dismissLabel
                    anchors.centerIn: parent
                    text: "Dismiss"
                    font: VondrelFonts.sans(12, Font.Medium, 1)
                    color: VondrelColors.lightTextSecondary
                }
                MouseArea { anchors.fill: parent; onClicked: card.dismissed() }
            }
        }
    }
}
