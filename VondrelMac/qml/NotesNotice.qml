import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The quiet notice that notes made unasked were not written: one line for
// the cause, however many meetings it stopped, the control that mends it,
// and × to put it away. It blocks nothing; each meeting's notes area says
// the rest.
Rectangle {
    id: notice

    required property VondrelTheme theme
    required property string text
    // "modelHub", "settings" or "".
    required property string fix
    required property string fixLabel

    signal dismissed()

    implicitWidth: Math.min(440, row.implicitWidth + 28)
    implicitHeight: row.implicitHeight + 20
    radius: 10
    color: theme.card
    border.width: 1
    border.color: theme.hairline
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Row {
        id: row
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: notice.width - 28
        spacing: 10

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            name: "exclamationmark.triangle.fill"
            color: VondrelColors.tomato
        }
        Text {
            id: line
            objectName: "notesNoticeText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 440 - 28 - 13 - 10 - (fixButton.visible ? fixButton.implicitWidth + 10 : 0)
                            - close.implicitWidth - 10 - 10)
            text: notice.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: VondrelFonts.sans(12)
            color: notice.theme.text
        }
        T.AbstractButton {
            id: fixButton
            objectName: "notesNoticeFix"
            anchors.verticalCenter: parent.verticalCenter
            visible: notice.fix !== ""
            focusPolicy: Qt.StrongFocus
            text: notice.fixLabel
            Accessible.role: Accessible.Button
            Accessible.name: text
            implicitWidth: implicitContentWidth + 4
            implicitHeight: implicitContentHeight + 4
            background: null
            contentItem: Text {
                text: fixButton.text
                textFormat: Text.PlainText
                font: VondrelFonts.sans(12, Font.DemiBold)
                color: notice.theme.accent
            }
            onClicked: {
                if (notice.fix === "modelHub")
                    AppState.sheets.showModelHub = true
                else
                    AppState.sheets.showSettings = true
            }
        }
        T.AbstractButton {
            id: close
            objectName: "notesNoticeDismiss"
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Dismiss")
            implicitWidth: 18
            implicitHeight: 18
            background: null
            contentItem: Text {
                text: "\u00D7"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: VondrelFonts.sans(15)
                color: notice.theme.textTertiary
            }
            onClicked: notice.dismissed()
        }
    }
}
