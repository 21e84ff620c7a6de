import QtQuick
import VondrelCore

// A heading over a rounded card that stacks its rows with no space
// between them.
Column {
    id: section
    required property VondrelTheme theme
    required property string title
    default property alias rows: rowStack.data

    objectName: "section:" + title
    spacing: 0

    Text {
        objectName: "heading"
        leftPadding: 28
        rightPadding: 28
        bottomPadding: 8
        // JavaScript's upper-casing ignores the locale.
        text: section.title.toUpperCase()
        textFormat: Text.PlainText
        font: VondrelFonts.tracked(VondrelFonts.sans(11, Font.DemiBold, 1), 0.6)
        color: section.theme.textSecondary
    }

    Item {
        x: 28
        width: section.width - 56
        height: rowStack.implicitHeight

        Rectangle {
            objectName: "cardFace"
            anchors.fill: parent
            radius: 8
            color: section.theme.card
        }
        Column {
            id: rowStack
            width: parent.width
            spacing: 0
        }
        // The stroke sits on the edge and the card clips its outer
        // half, so half a point of it shows.
        Rectangle {
            objectName: "cardBorder"
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: 0.5
            border.color: section.theme.hairline
        }
    }
}
