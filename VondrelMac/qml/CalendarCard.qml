pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The home screen's calendar card: in the ask phase it offers access, in the
// pick phase it lists the calendars to check. Every choice is the calendar
// area's; the card keeps none. Its growth into the pick phase animates.
Rectangle {
    id: card

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property real zoom: windowState.zoomLevel
    readonly property bool picking: AppState.calendar.calendarBannerPhase === "pick"
    readonly property string title: picking ? "Choose calendars" : "Connect your calendar"

    objectName: "calendarCard"
    Accessible.role: Accessible.Grouping
    Accessible.name: title
    implicitWidth: content.implicitWidth + 32
    implicitHeight: content.implicitHeight + 32
    radius: 10
    color: theme.surface
    border.width: 1
    border.color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.2)
    clip: true

    Behavior on implicitHeight {
        enabled: growth.running
        NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
    }
    // Only the switch of phases animates the height, not a changed list.
    onPickingChanged: growth.restart()
    Timer { id: growth; interval: 250 }

    ColumnLayout {
        id: content
        objectName: "calendarCardContent"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            SymbolIcon {
                implicitWidth: 20
                implicitHeight: 20
                name: "calendar"
                color: VondrelColors.lightAccent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "calendarCardTitle"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.title
                    font: VondrelFonts.sans(13, Font.Medium, card.zoom)
                    color: card.theme.text
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "calendarCardSubtitle"
                    Layout.fillWidth: true
                    text: card.picking ? "Select which calendars Vondrel should show"
                                       : "See upcoming meetings and auto-title recordings"
                    font: VondrelFonts.sans(11, Font.Normal, card.zoom)
                    color: card.theme.textTertiary
                    wrapMode: Text.Wrap
                }
            }
            AbstractButton {
                id: toggleAll
                objectName: "calendarToggleAllButton"
                visible: card.picking
                // Deselect All while every listed calendar is enabled.
                readonly property bool allSelected: AppState.calendar.allCalendarsSelected
                text: allSelected ? "Deselect All" : "Select All"
                Accessible.name: text
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: toggleAll.text
                    font: VondrelFonts.sans(11, Font.Medium, card.zoom)
                    color: VondrelColors.lightAccent
                }
                onClicked: AppState.calendar.setAllCalendarsEnabled(!allSelected)
            }
            SmallFilledButton {
                objectName: "calendarAllowButton"
                visible: !card.picking
                windowState: card.windowState
                theme: card.theme
                text: "Allow"
                horizontalPadding: 14
                verticalPadding: 6
                onClicked: AppState.calendar.requestCalendarAccess()
            }
            CardCloseButton {
                objectName: "calendarCloseButton"
                theme: card.theme
                fadingCard: card
                onClosing: AppState.calendar.closeCalendarCard()
            }
        }

        Rectangle {
            visible: card.picking
            Layout.fillWidth: true
            Layout.topMargin: 12
            implicitHeight: 1
            color: card.theme.hairline
        }

        ColumnLayout {
            objectName: "calendarList"
            visible: card.picking
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 2
            Repeater {
                model: AppState.calendar.availableCalendars
                delegate: AbstractButton {
                    id: row
                    // The row's roles; "id" and "enabled" cannot be property names of its own.
                    required property var model
                    readonly property bool calendarEnabled: model.enabled
                    objectName: "calendarRow"
                    Layout.fillWidth: true
                    topPadding: 6
                    bottomPadding: 6
                    leftPadding: 4
                    rightPadding: 4
                    Accessible.name: model.title
                    Accessible.checkable: true
                    Accessible.checked: row.calendarEnabled
                    onClicked: AppState.calendar.toggleCalendar(row.model.id)
                    contentItem: RowLayout {
                        spacing: 10
                        SymbolIcon {
                            objectName: "calendarCheck"
                            implicitWidth: 14
                            implicitHeight: 14
                            name: row.calendarEnabled ? "checkmark.circle.fill" : "circle"
                            color: row.calendarEnabled ? VondrelColors.lightAccent3 : card.theme.textTertiary
                        }
                        Rectangle {
                            objectName: "calendarDot"
                            implicitWidth: 8
                            implicitHeight: 8
                            radius: 4
                            color: row.model.color
                        }
                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: row.model.title
                            font: VondrelFonts.sans(12, Font.Normal, card.zoom)
                            color: card.theme.text
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        RowLayout {
            visible: card.picking
            Layout.fillWidth: true
            Layout.topMargin: 8
            Item { Layout.fillWidth: true }
            SmallFilledButton {
                objectName: "calendarDoneButton"
                windowState: card.windowState
                theme: card.theme
                text: "Done"
                horizontalPadding: 20
                verticalPadding: 7
                onClicked: AppState.calendar.finishCalendarSelection()
            }
        }
    }
}
