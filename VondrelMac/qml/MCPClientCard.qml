import QtQuick
import VondrelCore

// One client set-up of the MCP sheet: its symbol, title and instruction, the
// code block to paste (selectable, never wrapped: long lines scroll sideways)
// and its copy button. A card with no code (the server path cannot be
// offered) shows no block and cannot copy.
Rectangle {
    id: card

    required property VondrelTheme theme
    required property string cardID
    required property string symbol
    required property string title
    required property string instruction
    required property string code
    required property string buttonLabel
    property string hint
    property bool copied: false
    property color green

    signal copyRequested()

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: theme.card
    border.width: 1
    border.color: theme.hairline

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10

        Row {
            spacing: 8
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                name: card.symbol
                color: VondrelColors.tomato
            }
            Column {
                spacing: 1
                Text {
                    text: card.title
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(13, Font.Medium, 1)
                    color: card.theme.text
                }
                Text {
                    text: card.instruction
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(11, Font.Normal, 1)
                    color: card.theme.textSecondary
                }
            }
        }

        Rectangle {
            objectName: "mcpCodeBlock"
            visible: card.code !== ""
            width: parent.width
            height: codeText.implicitHeight + 24
            radius: 8
            color: card.theme.background
            border.width: 1
            border.color: card.theme.hairline

            // Wrapped, not scrolled: a long path is read and selected whole,
            // and a copy still takes the text as it is.
            TextEdit {
                id: codeText
                objectName: "mcpCode"
                x: 11
                y: 11
                width: parent.width - 22
                text: card.code
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                readOnly: true
                selectByMouse: true
                font: VondrelFonts.mono(11, 1)
                color: card.theme.text
                selectionColor: VondrelColors.withOpacity(VondrelColors.tomato, 0.3)
                selectedTextColor: card.theme.text
            }
        }

        Row {
            width: parent.width
            spacing: 10
            MCPCopyButton {
                id: copyButton
                objectName: "copyButton"
                anchors.verticalCenter: parent.verticalCenter
                label: card.buttonLabel
                copied: card.copied
                green: card.green
                enabled: card.code !== ""
                onClicked: card.copyRequested()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - copyButton.width - parent.spacing
                visible: card.hint !== ""
                text: card.hint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: VondrelFonts.sans(10, Font.Normal, 1)
                color: card.theme.textSecondary
            }
        }
    }
}
