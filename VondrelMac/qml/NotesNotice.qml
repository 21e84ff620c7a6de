pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The window's quiet notice of what went wrong without anyone waiting on
// it: one line for each cause, however many meetings it stopped, each with
// the control that mends it, and × to put it away. It blocks nothing; each
// meeting's page says the rest.
Rectangle {
    id: notice

    required property VondrelTheme theme
    // Rows of {text, fix ("modelHub", "settings", "apiKey" or ""), fixLabel}.
    required property var lines
    readonly property string text: lines.map(line => line.text).join("\n")

    signal dismissed()

    implicitWidth: Math.min(440, lineColumn.implicitWidth + 13 + 10 + close.implicitWidth + 10 + 28)
    implicitHeight: Math.max(lineColumn.implicitHeight, close.implicitHeight) + 20
    radius: 10
    color: theme.card
    border.width: 1
    border.color: theme.hairline
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    SymbolIcon {
        id: symbol
        x: 14
        y: 10 + 2
        width: 13
        height: 13
        name: "exclamationmark.triangle.fill"
        color: VondrelColors.tomato
    }
    Column {
        id: lineColumn
        anchors.left: symbol.right
        anchors.leftMargin: 10
        y: 10
        width: notice.width - 28 - 13 - 10 - close.implicitWidth - 10
        spacing: 6

        Repeater {
            model: notice.lines
            Row {
                id: lineRow
                required property var modelData
                spacing: 10
                Text {
                    objectName: "notesNoticeText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 440 - 28 - 13 - 10 - close.implicitWidth - 10
                                    - (fixButton.visible ? fixButton.implicitWidth + 10 : 0))
                    text: lineRow.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: VondrelFonts.sans(12)
                    color: notice.theme.text
                }
                T.AbstractButton {
                    id: fixButton
                    objectName: "notesNoticeFix"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: lineRow.modelData.fix !== ""
                    focusPolicy: Qt.StrongFocus
                    text: lineRow.modelData.fixLabel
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
                    onClicked: AppState.sheets.openFix(lineRow.modelData.fix)
                }
            }
        }
    }
    T.AbstractButton {
        id: close
        objectName: "notesNoticeDismiss"
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 10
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
