import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// One recipe of the sheet: its symbol, name and badges, the card menu (Edit;
// Delete for the user's own recipes) and the run button. While its recipe
// runs the card is active: a spinner in the run button, an accent outline,
// 85 % opacity. It changes nothing itself: the sheet answers its signals.
Rectangle {
    id: card

    required property string recipeID
    required property string name
    required property string icon
    required property string category
    required property bool isBuiltIn
    // The recording the run buttons use; empty for none.
    required property string recordingID
    required property bool active
    // The card menu's look.
    required property VondrelTheme menuTheme

    readonly property bool canRun: RecipeListRules.canRun(recordingID, active)
    readonly property bool hasRecording: recordingID !== ""

    signal run()
    signal edit()
    signal remove()

    implicitHeight: row.implicitHeight + 28
    radius: 12
    color: VondrelColors.lightBackgroundAlt
    border.width: 1
    border.color: active ? VondrelColors.withOpacity(VondrelColors.lightAccent, 0.2) : VondrelColors.hairline
    opacity: active ? 0.85 : 1

    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }
    Behavior on border.color {
        ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    Row {
        id: row
        x: 14
        y: 14
        width: card.width - 28
        spacing: 14

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 8
            color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.1)
            SymbolIcon {
                objectName: "recipeCardIcon"
                anchors.centerIn: parent
                width: 18
                height: 18
                name: card.icon
                color: VondrelColors.lightAccent
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 36 - menuButton.width - runButton.width - 3 * row.spacing
            spacing: 4

            Text {
                objectName: "recipeCardName"
                width: parent.width
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: VondrelFonts.serifItalic(15, 1)
                color: VondrelColors.lightText
            }
            Row {
                spacing: 6
                RecipeBadge {
                    objectName: "recipeCardCategory"
                    text: card.category
                }
                RecipeBadge {
                    objectName: "recipeCardBuiltIn"
                    visible: card.isBuiltIn
                    text: "Built-in"
                    textColor: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.7)
                    color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.08)
                    border.color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.15)
                }
            }
        }

        RecipeIconButton {
            id: menuButton
            objectName: "recipeCardMenuButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "More"
            symbol: "ellipsis"
            symbolSize: 12
            onClicked: cardMenu.popup(menuButton, 0, menuButton.height + 4)
        }

        T.AbstractButton {
            id: runButton
            objectName: "recipeRunButton"
            anchors.verticalCenter: parent.verticalCenter
            enabled: card.canRun
            text: "Run"
            leftPadding: 14
            rightPadding: 14
            topPadding: 6
            bottomPadding: 6
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: Math.max(implicitContentHeight, 14) + topPadding + bottomPadding
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.description: runButton.help
            onClicked: card.run()

            readonly property string help: RecipeListRules.runHelp(card.recordingID, card.name)
            readonly property color foreground: card.hasRecording ? VondrelColors.lightBackground
                                                                  : VondrelColors.lightTextTertiary

            PlainToolTip {
                objectName: "runTip"
                text: runButton.help
                visible: runHover.hovered
                delay: 600
            }

            // Hidden, not removed, while the card runs: the button keeps its width.
            contentItem: Row {
                spacing: 4
                opacity: card.active ? 0 : 1
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    name: "play.fill"
                    color: runButton.foreground
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: runButton.text
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(11, Font.DemiBold, 1)
                    color: runButton.foreground
                }
            }

            Spinner {
                objectName: "recipeRunSpinner"
                anchors.centerIn: parent
                width: 14
                height: 14
                visible: card.active
                running: visible
                color: VondrelColors.lightBackground
            }

            background: Rectangle {
                radius: 7
                color: card.hasRecording ? VondrelColors.lightAccent : VondrelColors.lightSurface
                border.width: 1
                border.color: card.hasRecording ? "transparent" : VondrelColors.hairline
            }

            VondrelFocusRing {
                cornerRadius: 7
            }

            HoverHandler {
                id: runHover
            }
        }
    }

    HeaderMenu {
        id: cardMenu
        objectName: "recipeCardMenu"
        theme: card.menuTheme

        HeaderMenuItem {
            objectName: "recipeCardEdit"
            theme: card.menuTheme
            text: "Edit"
            symbol: "pencil"
            onTriggered: card.edit()
        }
        HeaderMenuItem {
            objectName: "recipeCardDelete"
            theme: card.menuTheme
            text: "Delete"
            symbol: "trash"
            destructive: true
            visible: !card.isBuiltIn
            onTriggered: card.remove()
        }
    }
}
