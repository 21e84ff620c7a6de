import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The home screen's card asking for the cloud provider's API key: why it is
// needed, a masked field and Save. The typed text lives in the AI area, so
// closing the card keeps it; the provider follows the summary model.
Rectangle {
    id: card

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property real zoom: windowState.zoomLevel
    readonly property bool servesOpenAI: AppState.ai.keyCardServesOpenAI(AppState.settings.aiSummaryModel)
    readonly property bool keyStored: servesOpenAI ? AppState.ai.hasOpenAIKey : AppState.ai.hasAPIKey
    readonly property string input: servesOpenAI ? AppState.ai.openaiAPIKeyInput : AppState.ai.apiKeyInput
    readonly property string title: servesOpenAI ? "Add your OpenAI API key" : "Add your Claude API key"

    function save() {
        // The provider is worked out again: the model may have changed since the card was drawn.
        if (AppState.ai.keyCardServesOpenAI(AppState.settings.aiSummaryModel))
            AppState.ai.saveOpenAIKey()
        else
            AppState.ai.saveAPIKey()
    }

    objectName: "apiKeyCard"
    Accessible.role: Accessible.Grouping
    Accessible.name: title
    implicitWidth: content.implicitWidth + 32
    implicitHeight: content.implicitHeight + 32
    radius: 10
    color: theme.surface
    border.width: 1
    border.color: keyStored ? theme.hairline : VondrelColors.withOpacity(VondrelColors.lightAccent, 0.2)

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            SymbolIcon {
                objectName: "apiKeyKeySymbol"
                implicitWidth: 18
                implicitHeight: 18
                name: "key.fill"
                color: VondrelColors.lightAccent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "apiKeyTitle"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.title
                    font: VondrelFonts.sans(13, Font.Medium, card.zoom)
                    color: card.theme.text
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    text: "AI summaries, action items, and follow-up emails require an API key"
                    font: VondrelFonts.sans(11, Font.Normal, card.zoom)
                    color: card.theme.textTertiary
                    wrapMode: Text.Wrap
                }
            }
            CardCloseButton {
                objectName: "apiKeyCloseButton"
                theme: card.theme
                fadingCard: card
                onClosing: AppState.ai.showAPIKeyBanner = false
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 12
            implicitHeight: 1
            color: card.theme.hairline
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8

            Text {
                objectName: "apiKeyNote"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "Your key is stored locally and never sent anywhere except "
                      + (card.servesOpenAI ? "OpenAI's" : "Anthropic's") + " API."
                font: VondrelFonts.sans(11, Font.Normal, card.zoom)
                color: card.theme.textTertiary
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                TextField {
                    id: field
                    objectName: "apiKeyField"
                    Layout.fillWidth: true
                    echoMode: TextInput.Password
                    placeholderText: card.servesOpenAI ? "sk-..." : "sk-ant-..."
                    placeholderTextColor: card.theme.textTertiary
                    color: card.theme.text
                    font: VondrelFonts.mono(12, card.zoom)
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 7
                    bottomPadding: 7
                    text: card.input
                    Accessible.name: card.title
                    // Typing goes to the provider's input; Return saves nothing.
                    onTextEdited: {
                        if (card.servesOpenAI)
                            AppState.ai.openaiAPIKeyInput = text
                        else
                            AppState.ai.apiKeyInput = text
                    }
                    background: Rectangle {
                        radius: 6
                        color: card.theme.surfaceAlt
                        border.width: 1
                        border.color: card.theme.hairline
                    }
                }
                SmallFilledButton {
                    objectName: "apiKeySaveButton"
                    windowState: card.windowState
                    theme: card.theme
                    text: "Save"
                    horizontalPadding: 20
                    verticalPadding: 7
                    enabled: !AppState.ai.isBlankKey(card.input)
                    onClicked: card.save()
                }
            }

            RowLayout {
                objectName: "apiKeyConfiguredLine"
                visible: card.keyStored
                spacing: 4
                SymbolIcon {
                    implicitWidth: 11
                    implicitHeight: 11
                    name: "checkmark.circle.fill"
                    color: VondrelColors.mint
                }
                Text {
                    text: "API key configured \u2014 enter a new one to replace it"
                    font: VondrelFonts.sans(11, Font.Normal, card.zoom)
                    color: card.theme.textTertiary
                }
            }
        }
    }
}
