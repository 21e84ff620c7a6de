import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The first-run page that connects the calendar. Optional: the footer moves
// on either way. A refusal given earlier is not asked again; the button then
// stays and changes nothing. It says where calendars are read from and, once
// connected, how many were found there.
Column {
    id: page

    required property OnboardingFlow flow

    readonly property color green: VondrelColors.fromHex("8bb587")
    readonly property int found: flow.calendarsFound
    // Connected, yet the folder holds no calendar.
    readonly property bool noneFound: flow.calendarAuthorized && found === 0

    spacing: 20

    Item {
        width: 1
        height: 10
    }

    OnboardingStepIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        symbol: "calendar"
    }

    Column {
        width: page.width
        spacing: 6
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Vondrel matches recordings to your meetings")
            font: VondrelFonts.sans(14, Font.Medium, 1)
            color: VondrelColors.lightText
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Meeting titles and attendees are added to your notes automatically.")
            font: VondrelFonts.sans(12, Font.Normal, 1)
            color: VondrelColors.lightTextTertiary
        }
        Text {
            objectName: "calendarsFolderNote"
            width: parent.width
            visible: page.flow.calendarsFolderDisplay !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: qsTr("Calendars are .ics files in %1, one file (or folder of event files) per calendar.")
                  .arg(page.flow.calendarsFolderDisplay)
            font: VondrelFonts.sans(12, Font.Normal, 1)
            color: VondrelColors.lightTextTertiary
        }
    }

    T.Button {
        id: connectButton
        objectName: "connectCalendarButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !page.flow.calendarAuthorized
        text: qsTr("Connect Calendar")
        Accessible.name: text
        leftPadding: 22
        rightPadding: 22
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 38

        onClicked: page.flow.requestCalendarAccess()

        background: Rectangle {
            radius: 9
            color: VondrelColors.lightAccent
        }
        contentItem: Row {
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                name: "calendar.badge.plus"
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: connectButton.text
                font: VondrelFonts.sans(13, Font.DemiBold, 1)
                color: "white"
            }
        }
    }

    Text {
        objectName: "calendarSkipNote"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !page.flow.calendarAuthorized
        text: qsTr("You can skip this and connect later from Settings.")
        font: VondrelFonts.serifItalic(11, 1)
        color: VondrelColors.lightTextTertiary
    }

    Rectangle {
        objectName: "calendarConnectedBadge"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: page.flow.calendarAuthorized
        width: badgeRow.implicitWidth + 40
        height: badgeRow.implicitHeight + 20
        radius: 8
        color: VondrelColors.withOpacity(page.noneFound ? VondrelColors.lightAccent : page.green, 0.1)

        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 8
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: page.noneFound ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
                color: page.noneFound ? VondrelColors.lightAccent : page.green
            }
            Text {
                objectName: "calendarBadgeText"
                anchors.verticalCenter: parent.verticalCenter
                text: page.noneFound ? qsTr("No calendars found yet") : qsTr("Calendar connected")
                font: VondrelFonts.sans(13, Font.Medium, 1)
                color: VondrelColors.lightText
            }
        }
    }

    Text {
        objectName: "calendarsFoundNote"
        width: page.width
        visible: page.flow.calendarAuthorized && page.found >= 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: page.found === 0
              ? qsTr("Put your .ics files in %1; Vondrel reads them afresh every minute.").arg(page.flow.calendarsFolderDisplay)
              : ControlRules.countText(page.found, qsTr("calendar"), qsTr("calendars")) + qsTr(" found.")
        font: VondrelFonts.sans(12, Font.Normal, 1)
        color: VondrelColors.lightTextTertiary
    }
}
