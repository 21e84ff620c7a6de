import QtQuick
import VondrelCore

// A titled section of a settings tab: the eyebrow title over a card whose
// offset shadow takes the selected tab's tint. The rows are its children,
// stacked without spacing.
Column {
    id: section

    required property VondrelTheme theme
    required property string title
    required property color tint
    default property alias rows: rowColumn.data
    property alias card: card

    objectName: "section:" + title
    width: parent ? parent.width : implicitWidth
    spacing: 10

    EyebrowLabel {
        objectName: "sectionTitle"
        text: section.title
        color: section.theme.textTertiary
    }
    RisoCard {
        id: card
        width: section.width
        height: rowColumn.implicitHeight
        shadowColor: section.tint
        offset: 4
        cornerRadius: 12
        borderWidth: 1.5
        bg: section.theme.card
        hover: false
        isDark: section.theme.isDark
        Column {
            id: rowColumn
            width: card.width
        }
    }
}
