import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// One source of an answer: a document mark and the cited meeting's title on
// an accent capsule. Choosing it opens that meeting's page. Chips keep their
// size when the window zooms.
T.AbstractButton {
    id: chip

    required property MainWindowState windowState
    required property string title
    required property string recordingID

    objectName: "citationChip"
    text: title
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: title

    background: Rectangle {
        radius: height / 2
        color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.1)
        border.width: 1
        border.color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.2)
    }

    contentItem: Row {
        spacing: 4

        SymbolIcon {
            name: "doc.text"
            color: VondrelColors.lightAccent
            width: 9
            height: 9
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: chip.title
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            font: VondrelFonts.sans(11, Font.Medium, 1)
            color: VondrelColors.lightAccent
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    onClicked: windowState.detailRecordingID = ChatRules.openCitation(recordingID)

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
