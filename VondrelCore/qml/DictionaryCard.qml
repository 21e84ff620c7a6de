import QtQuick
import VondrelCore

// The product's name set as a dictionary entry on a tilted riso card: a
// part-of-speech tag, the pronunciation, the headword, a definition and an
// attribution. Fonts at scale 1; the card turns by `tilt` degrees
// (clockwise positive) about its centre, shadow included.
Item {
    id: card

    property real tilt: 0
    property VondrelTheme theme: VondrelTheme {}

    readonly property bool isDark: theme.isDark
    readonly property color mutedInk: isDark ? VondrelColors.nightInkMuted : VondrelColors.inkMuted

    function italic(font: font): font {
        font.italic = true
        return font
    }
    function bold(font: font): font {
        font.weight = Font.Bold
        return font
    }

    implicitWidth: 340
    implicitHeight: entry.implicitHeight + 18 + 20
    rotation: tilt

    Rectangle {
        objectName: "face"
        anchors.fill: parent
        radius: 14
        color: VondrelColors.withOpacity(card.isDark ? VondrelColors.nightCard : VondrelColors.paperSoft, 0.8)

        RisoShadow {
            objectName: "shadow"
            offset: 5
            cornerRadius: 14
            color: VondrelColors.withOpacity(VondrelColors.tomato, card.isDark ? 0.2 : 0.32)
        }
    }

    // Stroked on the edge, half inside and half outside.
    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        anchors.margins: -0.75
        radius: 14.75
        color: "transparent"
        border.width: 1.5
        // The dark divider is translucent already: the card's 0.18 scales it.
        border.color: card.isDark
            ? VondrelColors.withOpacity(VondrelColors.nightDivider, VondrelColors.nightDivider.a * 0.18)
            : VondrelColors.withOpacity(VondrelColors.ink, 0.18)
    }

    Column {
        id: entry
        x: 22
        y: 18
        width: card.width - 44
        spacing: 0

        Item {
            width: parent.width
            height: tag.height
            Rectangle {
                id: tag
                objectName: "tag"
                anchors.right: parent.right
                width: tagText.implicitWidth + 18
                height: tagText.implicitHeight + 6
                radius: 4
                color: VondrelColors.withOpacity(VondrelColors.tomato, 0.1)
                Text {
                    id: tagText
                    anchors.centerIn: parent
                    text: "noun"
                    font: card.bold(VondrelFonts.tracked(VondrelFonts.mono(10, 1), 0.4))
                    color: VondrelColors.tomato
                }
            }
        }
        Text {
            objectName: "pronunciation"
            bottomPadding: 4
            text: "von\u00b7drel  /\u02c8v\u0252n.dr\u0259l/"
            textFormat: Text.PlainText
            font: card.italic(VondrelFonts.sans(11, Font.Normal, 1))
            color: card.mutedInk
        }
        Text {
            objectName: "headword"
            bottomPadding: 6
            text: "vondrel"
            font: VondrelFonts.serifItalic(36, 1)
            color: card.isDark ? VondrelColors.nightInk : VondrelColors.ink
        }
        Text {
            objectName: "definition"
            width: parent.width
            text: qsTr("A quiet notebook that listens to your meetings, writes them down and remembers them, "
                       + "all on your own computer.")
            wrapMode: Text.WordWrap
            font: VondrelFonts.sans(13, Font.Normal, 1)
            // Three points between lines.
            lineHeightMode: Text.FixedHeight
            lineHeight: definitionMetrics.height + 3
            color: card.isDark ? VondrelColors.nightInkSoft : VondrelColors.inkSoft
            FontMetrics {
                id: definitionMetrics
                font: VondrelFonts.sans(13, Font.Normal, 1)
            }
        }
        Text {
            objectName: "attribution"
            topPadding: 10
            text: qsTr("\u2014 from the Vondrel lexicon")
            font: VondrelFonts.serifItalic(11, 1)
            color: card.mutedInk
        }
    }
}
