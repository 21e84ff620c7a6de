import QtQuick
import VondrelCore

// One hit of the search: a button showing what matched (title, transcript
// or notes), the meeting's title with the match type, and the snippet in
// two lines at most; a rule under it unless it is the last hit.
Column {
    id: hit

    required property VondrelTheme theme
    property real zoom: 1
    required property int index
    required property string recordingTitle
    required property string matchType
    required property string snippet
    required property bool hasRuleBelow
    property bool selected: false

    signal clicked()

    OverlayRowButton {
        objectName: "searchResultRow"
        width: hit.width
        theme: hit.theme
        selected: hit.selected
        text: hit.recordingTitle
        leftPadding: 16
        rightPadding: 16
        topPadding: 10
        bottomPadding: 10
        onClicked: hit.clicked()

        contentItem: Row {
            spacing: 12

            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                SymbolIcon {
                    objectName: "matchSymbol"
                    anchors.centerIn: parent
                    width: 13
                    height: 13
                    name: hit.matchType === "Transcript" ? "text.quote"
                        : hit.matchType === "Notes" ? "note.text" : "doc.text"
                    color: VondrelColors.tomato
                }
            }
            Column {
                width: parent.width - 32
                spacing: 3

                Row {
                    width: parent.width
                    spacing: 6

                    Text {
                        objectName: "hitTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        // Room is left for the badge, the line's second child.
                        width: Math.min(implicitWidth, parent.width - parent.children[1].width - parent.spacing)
                        text: hit.recordingTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: VondrelFonts.sans(13, Font.Medium, hit.zoom)
                        color: hit.theme.text
                    }
                    PillBadge {
                        objectName: "matchBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        label: hit.matchType
                        color: VondrelColors.violet
                        size: PillBadge.Sm
                        isDark: hit.theme.isDark
                    }
                }
                Text {
                    objectName: "hitSnippet"
                    width: parent.width
                    text: hit.snippet
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    font: VondrelFonts.sans(12, Font.Normal, hit.zoom)
                    color: hit.theme.textSecondary
                }
            }
        }
    }

    Rectangle {
        objectName: "hitRule"
        visible: hit.hasRuleBelow
        x: 48
        width: hit.width - 48
        height: 1
        color: hit.theme.text
        opacity: 0.06
    }
}
