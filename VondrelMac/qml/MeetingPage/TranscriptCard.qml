import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// The wide "View Transcript" card under a meeting's notes, with the number
// of its turns; a button that Tab reaches. The page opens the panel on click.
AbstractButton {
    id: card

    required property MainWindowState windowState
    required property VondrelTheme theme
    required property int turnCount
    readonly property real zoom: windowState.zoomLevel

    objectName: "transcriptCard"
    focusPolicy: Qt.StrongFocus
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12
    text: qsTr("View Transcript")
    Accessible.name: text

    // No ids inside: the content stays a deferred property.
    contentItem: RowLayout {
        spacing: 8

        SymbolIcon {
            objectName: "transcriptCardSymbol"
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            name: "text.quote"
            color: VondrelColors.violet
        }
        Text {
            objectName: "transcriptCardLabel"
            text: card.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(13, Font.Medium, card.zoom)
            color: card.theme.textSecondary
        }
        Item {
            Layout.fillWidth: true
        }
        PillBadge {
            objectName: "transcriptCardBadge"
            label: MeetingPageRules.turnCountText(card.turnCount)
            color: VondrelColors.violet
            size: PillBadge.Sm
            isDark: card.theme.isDark
        }
        SymbolIcon {
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: "chevron.right"
            color: card.theme.textSecondary
        }
    }

    background: Rectangle {
        radius: 10
        color: card.theme.surfaceAlt
        border.width: 1
        border.color: VondrelColors.withOpacity(card.theme.text, 0.1)
    }

    VondrelFocusRing { cornerRadius: 10 }
    SpringPressModifier {}
}
