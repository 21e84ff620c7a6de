import QtQuick
import QtQuick.Controls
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

    contentItem: Item {
        implicitHeight: Math.max(quote.height, label.implicitHeight, badge.implicitHeight)

        SymbolIcon {
            id: quote
            objectName: "transcriptCardSymbol"
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            name: "text.quote"
            color: VondrelColors.violet
        }
        Text {
            id: label
            objectName: "transcriptCardLabel"
            anchors.left: quote.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: card.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(13, Font.Medium, card.zoom)
            color: card.theme.textSecondary
        }
        PillBadge {
            id: badge
            objectName: "transcriptCardBadge"
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            label: MeetingPageRules.turnCountText(card.turnCount)
            color: VondrelColors.violet
            size: PillBadge.Sm
            isDark: card.theme.isDark
        }
        SymbolIcon {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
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
