pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// How desktop AI assistants reach the meetings through the separate MCP
// server program: where its script lies, three client set-ups to copy and
// the server's five tools. It starts, checks and writes nothing beyond
// looking at the script's path. Made anew each time it opens, at scale 1;
// `dismiss` asks the host to close it.
FocusScope {
    id: view
    objectName: "mcpConfigView"

    required property VondrelTheme theme
    // The card whose copy was pressed last, while its "Copied" lasts.
    property string copiedCard: ""
    readonly property var setup: AppState.settings.mcpSetup()
    readonly property bool ready: setup.status === "ready"
    readonly property color green: VondrelColors.fromHex("8bb587")
    readonly property var cards: [
        { cardID: "claude-desktop", symbol: "desktopcomputer", title: "Claude Desktop",
          instruction: "Add this to your Claude Desktop config", code: setup.desktopConfig ?? "",
          buttonLabel: "Copy Config", hint: "Paste into ~/.config/Claude/claude_desktop_config.json" },
        { cardID: "claude-code", symbol: "terminal", title: "Claude Code",
          instruction: "Run this in your terminal", code: setup.claudeCodeCommand ?? "",
          buttonLabel: "Copy Command", hint: "" },
        { cardID: "other", symbol: "puzzlepiece.extension", title: "Other MCP Clients",
          instruction: "Use this command to start the server", code: setup.startCommand ?? "",
          buttonLabel: "Copy", hint: "" },
    ]
    readonly property var tools: [
        { name: "list_recordings", description: "Browse all your meetings" },
        { name: "get_transcript", description: "Read the full transcript of a meeting" },
        { name: "get_notes", description: "Access your meeting notes" },
        { name: "search_meetings", description: "Search across all meetings" },
        { name: "get_meeting_summary", description: "Get complete meeting details" },
    ]

    signal dismiss()

    // Each press ends its own feedback 2 s later unless another card's press
    // has taken it over; a later press cancels no earlier reset.
    function copyToClipboard(text: string, cardID: string) {
        RecipeListRules.copyToClipboard(text)
        copiedCard = cardID
        copyReset.createObject(view, { cardID: cardID })
    }

    implicitWidth: 520
    implicitHeight: Math.max(480, Math.min(720, closeRow.height + body.contentHeight))
    focus: true

    Component {
        id: copyReset
        Timer {
            id: resetTimer
            property string cardID
            interval: 2000
            running: true
            onTriggered: {
                if (view.copiedCard === resetTimer.cardID)
                    view.copiedCard = ""
                resetTimer.destroy()
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: view.theme.background
    }

    Item {
        id: closeRow
        width: parent.width
        height: 16 + closeButton.height
        SheetCloseButton {
            id: closeButton
            objectName: "mcpCloseButton"
            anchors.right: parent.right
            anchors.rightMargin: 20
            y: 16
            theme: view.theme
            onClicked: view.dismiss()
        }
    }

    Flickable {
        id: body
        objectName: "mcpBody"
        anchors.top: closeRow.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 28
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: content
            x: 28
            width: body.width - 56
            spacing: 24

            Row {
                width: parent.width
                spacing: 12
                SymbolIcon {
                    id: headerSymbol
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    name: "point.3.connected.trianglepath.dotted"
                    color: VondrelColors.tomato
                }
                Column {
                    id: titles
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - headerSymbol.width - statusPill.width - 2 * parent.spacing
                    spacing: 2
                    Text {
                        text: qsTr("MCP Server")
                        textFormat: Text.PlainText
                        font: VondrelFonts.serifItalic(22, 1)
                        color: view.theme.text
                    }
                    Text {
                        text: qsTr("Connect Vondrel to your AI tools")
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(13, Font.Normal, 1)
                        color: view.theme.textSecondary
                    }
                }
                // Green only when the script is there to be started.
                Rectangle {
                    id: statusPill
                    objectName: "mcpStatusPill"
                    readonly property color tint: view.ready ? view.green : VondrelColors.tomato
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(statusText.implicitWidth + 31, 220)
                    height: pillRow.implicitHeight + 10
                    radius: height / 2
                    color: VondrelColors.withOpacity(tint, 0.1)
                    border.width: 1
                    border.color: VondrelColors.withOpacity(tint, 0.2)
                    Row {
                        id: pillRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: statusPill.tint
                        }
                        Text {
                            id: statusText
                            objectName: "mcpStatusText"
                            anchors.verticalCenter: parent.verticalCenter
                            width: statusPill.width - 31
                            text: view.ready ? qsTr("Ready to connect") : view.setup.statusText
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font: VondrelFonts.sans(11, Font.Normal, 1)
                            color: view.theme.textSecondary
                        }
                    }
                }
            }

            Repeater {
                model: view.cards
                MCPClientCard {
                    required property var modelData
                    objectName: "mcpCard_" + modelData.cardID
                    width: content.width
                    theme: view.theme
                    cardID: modelData.cardID
                    symbol: modelData.symbol
                    title: modelData.title
                    instruction: modelData.instruction
                    code: modelData.code
                    buttonLabel: modelData.buttonLabel
                    hint: modelData.hint
                    green: view.green
                    copied: view.copiedCard === modelData.cardID
                    onCopyRequested: view.copyToClipboard(code, cardID)
                }
            }

            Column {
                width: parent.width
                spacing: 10
                Text {
                    text: qsTr("AVAILABLE TOOLS")
                    textFormat: Text.PlainText
                    font: VondrelFonts.tracked(VondrelFonts.mono(10, 1), 1)
                    color: VondrelColors.tomato
                }
                Rectangle {
                    width: parent.width
                    height: toolList.implicitHeight
                    radius: 10
                    color: view.theme.card
                    border.width: 1
                    border.color: view.theme.hairline
                    Column {
                        id: toolList
                        width: parent.width
                        Repeater {
                            model: view.tools
                            Column {
                                id: toolEntry
                                required property var modelData
                                required property int index
                                width: toolList.width
                                Row {
                                    objectName: "mcpToolRow"
                                    x: 12
                                    width: parent.width - 24
                                    height: Math.max(toolName.implicitHeight, toolDescription.implicitHeight) + 14
                                    spacing: 10
                                    Text {
                                        id: toolName
                                        objectName: "mcpToolName"
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 140
                                        text: toolEntry.modelData.name
                                        textFormat: Text.PlainText
                                        font: VondrelFonts.mono(11, 1)
                                        color: view.theme.text
                                    }
                                    Text {
                                        id: toolDescription
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: parent.width - 150
                                        text: toolEntry.modelData.description
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font: VondrelFonts.sans(12, Font.Normal, 1)
                                        color: view.theme.textSecondary
                                    }
                                }
                                Rectangle {
                                    objectName: "mcpToolDivider"
                                    visible: toolEntry.index < view.tools.length - 1
                                    x: 12
                                    width: parent.width - 24
                                    height: 1
                                    color: view.theme.hairline
                                }
                            }
                        }
                    }
                }
            }

            Text {
                width: parent.width
                topPadding: 4
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Learn more about MCP")
                textFormat: Text.PlainText
                font: VondrelFonts.sans(11, Font.Normal, 1)
                color: view.theme.textSecondary
            }
        }
    }
}
