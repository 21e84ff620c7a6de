import QtQuick
import VondrelCore

// "Processed on your device": a small pill under on-device AI output that
// opens into the model, the time it took and a link to the network log. Its
// colours are the same in light and dark mode.
Item {
    id: badge

    property string modelName
    // Seconds; undefined hides the time row.
    property var processingTime
    // A function without arguments; null hides the link. (A property named
    // on… would read in markup as the handler of a signal the badge lacks.)
    property var openNetworkLogHandler: null
    property bool isExpanded: false
    readonly property bool isHovered: area.containsMouse

    readonly property color green: "#8bb587"
    readonly property string timeText: processingTime === undefined || processingTime === null
        ? "" : OnDeviceBadgeRules.formattedTime(processingTime)

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Rectangle {
        id: background
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(badge.green.r, badge.green.g, badge.green.b, badge.isHovered ? 0.08 : 0.04)
        border.width: 0.5
        border.color: Qt.rgba(badge.green.r, badge.green.g, badge.green.b, 0.15)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: badge.isExpanded = !badge.isExpanded
    }

    Column {
        id: column
        spacing: 0

        Row {
            objectName: "header"
            leftPadding: 8; rightPadding: 8; topPadding: 4; bottomPadding: 4
            spacing: 5
            SymbolIcon {
                name: "checkmark.shield.fill"; color: badge.green
                width: 10; height: 10; anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Processed on your device"
                font: VondrelFonts.sans(10, Font.Medium, 1)
                color: VondrelColors.lightTextTertiary
            }
        }

        // Opens and closes in 0.2 s, fading in from the top edge.
        RevealFromTop {
            objectName: "detailsReveal"
            shown: badge.isExpanded
            width: details.implicitWidth

            Column {
                id: details
                objectName: "details"
                leftPadding: 8; rightPadding: 8; bottomPadding: 6
                spacing: 4

                Rectangle { width: column.width - 16; height: 1; color: VondrelColors.hairline }
                DetailRow { objectName: "modelRow"; icon: "cpu"; text: badge.modelName }
                DetailRow { objectName: "timeRow"; icon: "clock"; text: badge.timeText; visible: badge.timeText !== "" }
                DetailRow { icon: "lock.shield"; text: "No data was sent to any server." }
                Item {
                    objectName: "networkLogLink"
                    visible: typeof badge.openNetworkLogHandler === "function"
                    width: link.implicitWidth; height: link.implicitHeight + 2
                    Row {
                        id: link
                        y: 2
                        spacing: 4
                        SymbolIcon {
                            name: "list.bullet.rectangle"; color: VondrelColors.lightAccent
                            width: 9; height: 9; anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: "View Network Activity Log"
                            font: VondrelFonts.sans(9, Font.Medium, 1)
                            color: VondrelColors.lightAccent
                        }
                    }
                    // The link takes its own clicks; the badge stays as it is.
                    MouseArea {
                        anchors.fill: parent
                        // The callback is a function held in a var property.
                        onClicked: badge.openNetworkLogHandler() // qmllint disable type
                    }
                }
            }
        }
    }

    component DetailRow: Row {
        id: detailRow
        property string icon
        property string text
        spacing: 5
        Item {
            width: 14; height: 10
            anchors.verticalCenter: parent.verticalCenter
            SymbolIcon {
                name: detailRow.icon; color: VondrelColors.lightTextTertiary
                width: 9; height: 9; anchors.centerIn: parent
            }
        }
        Text {
            text: detailRow.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(10, Font.Normal, 1)
            color: VondrelColors.lightTextSecondary
        }
    }
}
