import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// One upcoming meeting: its times, a dot, its title and attendees, then the
// Brief and auto-record buttons and the meeting-link mark. A click on the
// row starts recording the meeting; the two buttons run only their own
// action. A meeting that starts within five minutes is drawn in the accent.
T.AbstractButton {
    id: row

    required property MainWindowState windowState
    required property VondrelTheme theme
    // The listed event's fields (the upcoming-events model's roles).
    required property string eventID
    required property string title
    required property date startDate
    required property date endDate
    required property bool isAllDay
    // Text addresses, in the calendar's order.
    required property var attendeeEmails
    required property bool hasMeetingLink
    // The state's time when the section was last redrawn.
    required property date now

    readonly property real zoom: windowState.zoomLevel
    readonly property bool startingSoon: UpcomingMeetingRules.startsSoon(startDate, now)
    readonly property bool armed: AppState.calendar.autoRecordEventID !== "" && AppState.calendar.autoRecordEventID === eventID
    readonly property string attendeeLine: UpcomingMeetingRules.attendeeLine(attendeeEmails)
    readonly property color accent: VondrelColors.lightAccent2

    function tinted(color: color, alpha: real): color {
        return Qt.rgba(color.r, color.g, color.b, alpha)
    }

    objectName: "upcomingMeetingRow"
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    text: title
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    implicitWidth: body.implicitWidth + leftPadding + rightPadding
    implicitHeight: body.implicitHeight + topPadding + bottomPadding
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: tip
    readonly property string tip: "Click to start recording " + title
    PlainToolTip {
        objectName: "upcomingRowTip"
        text: row.tip
        visible: row.hovered && !briefButton.hovered && !autoRecordButton.hovered
        delay: 600
    }

    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    onClicked: AppState.calendar.startRecording(eventID)

    background: Rectangle {
        objectName: "upcomingRowFrame"
        radius: 10
        color: row.startingSoon ? row.tinted(row.accent, 0.05) : row.theme.surfaceAlt
        border.width: 1
        border.color: row.startingSoon ? row.tinted(row.accent, 0.2) : row.theme.hairline
    }

    // A plain child rather than the deferred content item, so the parts
    // can name each other.
    Item {
        id: body
        x: row.leftPadding
        y: row.topPadding
        width: row.availableWidth
        height: row.availableHeight
        // From the parts' own sizes, never from the title's given width.
        implicitWidth: 58 + 6 + titleText.implicitWidth + trailing.implicitWidth + 3 * content.spacing
        implicitHeight: content.implicitHeight

        Row {
            id: content
            width: parent.width
            spacing: 12

            // Times, trailing-aligned in a fixed column.
            Column {
                objectName: "upcomingTimes"
                anchors.verticalCenter: parent.verticalCenter
                width: 58
                spacing: 1

                Text {
                    objectName: "upcomingAllDay"
                    visible: row.isAllDay
                    anchors.right: parent.right
                    text: "All Day"
                    font: VondrelFonts.sans(11, Font.Normal, row.zoom)
                    color: row.theme.textSecondary
                }
                Text {
                    objectName: "upcomingStart"
                    visible: !row.isAllDay
                    anchors.right: parent.right
                    textFormat: Text.PlainText
                    text: UpcomingMeetingRules.clockTime(row.startDate)
                    font: VondrelFonts.mono(11, row.zoom)
                    color: row.startingSoon ? row.accent : row.theme.text
                }
                Text {
                    objectName: "upcomingEnd"
                    visible: !row.isAllDay
                    anchors.right: parent.right
                    textFormat: Text.PlainText
                    text: UpcomingMeetingRules.clockTime(row.endDate)
                    font: VondrelFonts.mono(11, row.zoom)
                    color: row.theme.textSecondary
                }
            }

            Rectangle {
                objectName: "upcomingDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: row.startingSoon ? row.accent : row.theme.hairline
            }

            // Title and attendees take what the buttons leave.
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, content.width - x - trailing.width - content.spacing)
                spacing: 3

                Text {
                    id: titleText
                    objectName: "upcomingTitle"
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font: VondrelFonts.sans(13, Font.Medium, row.zoom)
                    color: row.theme.text
                }
                Text {
                    objectName: "upcomingAttendees"
                    visible: row.attendeeLine !== ""
                    width: parent.width
                    text: row.attendeeLine
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font: VondrelFonts.sans(10, Font.Normal, row.zoom)
                    color: row.theme.textTertiary
                }
            }

            Row {
                id: trailing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                T.AbstractButton {
                    id: briefButton
                    objectName: "briefButton"
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 3
                    bottomPadding: 3
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    text: "Brief"
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.description: "Generate pre-meeting brief"
                    ToolTip.text: "Generate pre-meeting brief"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    Keys.onReturnPressed: briefButton.clicked()
                    Keys.onEnterPressed: briefButton.clicked()
                    // Returns at once; the brief card shows the result.
                    onClicked: AppState.calendar.generatePreMeetingBrief(row.eventID)

                    background: Rectangle {
                        radius: 5
                        color: row.tinted(VondrelColors.lightAccent, 0.1)
                        border.width: 1
                        border.color: row.tinted(VondrelColors.lightAccent, 0.2)
                    }
                    contentItem: Row {
                        spacing: 3
                        SymbolIcon {
                            objectName: "briefSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 10
                            name: "doc.text.magnifyingglass"
                            color: VondrelColors.lightAccent
                        }
                        Text {
                            objectName: "briefLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: briefButton.text
                            font: VondrelFonts.sans(9, Font.DemiBold, row.zoom)
                            color: VondrelColors.lightAccent
                        }
                    }
                }

                T.AbstractButton {
                    id: autoRecordButton
                    objectName: "autoRecordButton"
                    readonly property color foreground: row.armed ? row.accent : row.theme.textTertiary
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 3
                    bottomPadding: 3
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    text: row.armed ? "Cancel auto-record" : "Auto-record when this meeting starts"
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    ToolTip.text: text
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    Keys.onReturnPressed: autoRecordButton.clicked()
                    Keys.onEnterPressed: autoRecordButton.clicked()
                    onClicked: AppState.calendar.toggleAutoRecord(row.eventID)

                    background: Rectangle {
                        radius: 5
                        color: row.armed ? row.tinted(row.accent, 0.12) : "transparent"
                        Behavior on color {
                            ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
                        }
                    }
                    contentItem: Row {
                        spacing: 3
                        SymbolIcon {
                            objectName: "autoRecordSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 10
                            name: row.armed ? "clock.badge.checkmark.fill" : "clock"
                            color: autoRecordButton.foreground
                        }
                        Text {
                            objectName: "autoRecordLabel"
                            visible: row.armed
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Auto"
                            font: VondrelFonts.sans(9, Font.DemiBold, row.zoom)
                            color: autoRecordButton.foreground
                        }
                    }
                }

                SymbolIcon {
                    objectName: "meetingLinkIcon"
                    visible: row.hasMeetingLink
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    name: "video.fill"
                    color: row.theme.textTertiary
                }
            }
        }
    }

    VondrelFocusRing {
        cornerRadius: 10
    }
}
