import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore

// A card offering to record a phone call: which way the call goes and who
// is on the line, the question, and "Skip" and "● Record". It only reports
// the choice through `dismiss` and `record`; it never hides itself. Fonts
// at scale 1.
Item {
    id: banner

    property string callerLabel
    property bool isInbound: false
    property VondrelTheme theme: VondrelTheme {}

    signal record()
    signal dismiss()

    implicitWidth: 360
    implicitHeight: rows.implicitHeight + 32

    Rectangle {
        objectName: "card"
        anchors.fill: parent
        radius: 14
        color: banner.theme.background

        RisoShadow {
            objectName: "shadow"
            offset: 5
            cornerRadius: 14
            color: banner.theme.accent
        }
    }

    // Stroked on the edge, half inside and half outside.
    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        anchors.margins: -1
        radius: 15
        color: "transparent"
        border.width: 2
        border.color: banner.theme.hairline
    }

    ColumnLayout {
        id: rows
        x: 16
        y: 16
        width: banner.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Rectangle {
                objectName: "callMarker"
                implicitWidth: 28
                implicitHeight: 28
                radius: 14
                color: VondrelColors.withOpacity(banner.theme.accent, 0.15)
                Rectangle {
                    anchors.centerIn: parent
                    width: 10
                    height: 10
                    radius: 5
                    color: banner.theme.accent
                }
            }
            ColumnLayout {
                // A long label takes the free space and no more; it is cut
                // at its end rather than pushing the card wider.
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "direction"
                    text: banner.isInbound ? qsTr("Inbound call") : qsTr("Outgoing call")
                    font: VondrelFonts.tracked(VondrelFonts.sans(11, Font.DemiBold, 1), 0.3)
                    color: banner.theme.textSecondary
                }
                Text {
                    objectName: "caller"
                    Layout.fillWidth: true
                    text: banner.callerLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: VondrelFonts.sans(14, Font.DemiBold, 1)
                    color: banner.theme.text
                }
            }
        }

        Text {
            objectName: "question"
            Layout.fillWidth: true
            text: qsTr("Record this call? Put the phone on speaker after answering.")
            wrapMode: Text.WordWrap
            font: VondrelFonts.sans(12.5, Font.Normal, 1)
            color: banner.theme.textSecondary
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            AbstractButton {
                id: skipButton
                objectName: "skipButton"
                text: qsTr("Skip")
                leftPadding: 14
                rightPadding: 14
                implicitWidth: leftPadding + implicitContentWidth + rightPadding
                implicitHeight: 32
                onClicked: banner.dismiss()

                contentItem: Text {
                    textFormat: Text.PlainText
                    text: skipButton.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: VondrelFonts.sans(12.5, Font.DemiBold, 1)
                    color: banner.theme.text
                }
                // The outline is clipped to the button: only its inner half shows.
                background: Rectangle {
                    radius: 7
                    color: banner.theme.card
                    border.width: 0.5
                    border.color: banner.theme.hairline
                }
            }

            Item {
                Layout.fillWidth: true
            }

            AbstractButton {
                id: recordButton
                objectName: "recordButton"
                text: qsTr("\u25cf Record")
                leftPadding: 16
                rightPadding: 16
                implicitWidth: leftPadding + implicitContentWidth + rightPadding
                implicitHeight: 32
                onClicked: banner.record()

                contentItem: Text {
                    textFormat: Text.PlainText
                    text: recordButton.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: VondrelFonts.sans(12.5, Font.DemiBold, 1)
                    color: "white"
                }
                background: Rectangle {
                    radius: 10
                    color: banner.theme.accent
                    RisoShadow {
                        offset: 3
                        cornerRadius: 10
                        color: VondrelColors.withOpacity(banner.theme.accent, 0.5)
                    }
                }
            }
        }
    }
}
