pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The learned speaker names: each with its initial, how many recordings
// named it and when it was last given, to forget one at a time or all at
// once. Rows go by position (a hand-edited library may repeat a name) and
// scroll inside the fixed sheet. Each change saves the library at once; a
// failed save is the library's alert. `dismiss` asks the host to close it.
FocusScope {
    id: view
    objectName: "speakerManagerView"

    required property VondrelTheme theme
    readonly property var speakers: AppState.library.learnedSpeakers

    signal dismiss()

    implicitWidth: 420
    implicitHeight: 480
    focus: true

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: view.theme.background
    }

    SheetCloseButton {
        id: closeButton
        objectName: "speakerCloseButton"
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 16
        theme: view.theme
        onClicked: view.dismiss()
    }

    Column {
        id: column
        x: 24
        y: closeButton.y + closeButton.height
        width: parent.width - 48
        spacing: 16

        Column {
            id: header
            width: parent.width
            spacing: 4
            Text {
                text: qsTr("Learned Speakers")
                textFormat: Text.PlainText
                font: VondrelFonts.serifItalic(22, 1)
                color: view.theme.text
            }
            Text {
                width: parent.width
                text: qsTr("Vondrel remembers speaker names across recordings and offers the ones you use most.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: VondrelFonts.sans(13, Font.Normal, 1)
                color: view.theme.textSecondary
            }
        }

        Column {
            objectName: "speakerEmptyState"
            visible: view.speakers.length === 0
            width: parent.width
            topPadding: 40
            bottomPadding: 40
            spacing: 12
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32
                height: 32
                name: "person.2.slash"
                color: view.theme.textSecondary
                opacity: 0.5
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("No speakers learned yet")
                textFormat: Text.PlainText
                font: VondrelFonts.sans(14, Font.Medium, 1)
                color: view.theme.textSecondary
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Rename a speaker in any transcript and Vondrel will remember them.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: VondrelFonts.sans(12, Font.Normal, 1)
                color: view.theme.textSecondary
                opacity: 0.7
            }
        }

        // The card takes what the sheet has left below the header and
        // scrolls when its rows need more.
        Flickable {
            id: listScroller
            objectName: "speakerList"
            visible: view.speakers.length > 0
            width: parent.width
            height: Math.min(listCard.height,
                             view.height - column.y - header.height - clearAll.height - 2 * column.spacing - 24)
            contentWidth: width
            contentHeight: listCard.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Rectangle {
                id: listCard
                width: listScroller.width
                height: rows.implicitHeight
                radius: 10
                color: view.theme.card
                border.width: 1
                border.color: view.theme.hairline

                Column {
                    id: rows
                    width: parent.width
                    Repeater {
                        model: view.speakers
                        Column {
                            id: entry
                            required property var modelData
                            required property int index
                            objectName: "speakerRow"
                            width: rows.width
                            Row {
                                x: 14
                                width: parent.width - 28
                                height: Math.max(avatar.height, labels.implicitHeight) + 20
                                spacing: 12
                                Rectangle {
                                    id: avatar
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 32
                                    height: 32
                                    radius: 16
                                    color: VondrelColors.withOpacity(VondrelColors.tomato, 0.15)
                                    Text {
                                        objectName: "speakerInitial"
                                        anchors.centerIn: parent
                                        text: entry.modelData.initial
                                        textFormat: Text.PlainText
                                        font: VondrelFonts.sans(13, Font.DemiBold, 1)
                                        color: VondrelColors.tomato
                                    }
                                }
                                Column {
                                    id: labels
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - avatar.width - deleteButton.width - 2 * parent.spacing
                                    spacing: 2
                                    Text {
                                        objectName: "speakerName"
                                        width: parent.width
                                        text: entry.modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font: VondrelFonts.sans(13, Font.Medium, 1)
                                        color: view.theme.text
                                    }
                                    Text {
                                        objectName: "speakerDetails"
                                        width: parent.width
                                        text: entry.modelData.details
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font: VondrelFonts.sans(11, Font.Normal, 1)
                                        color: view.theme.textSecondary
                                    }
                                }
                                T.AbstractButton {
                                    id: deleteButton
                                    objectName: "deleteSpeakerButton"
                                    anchors.verticalCenter: parent.verticalCenter
                                    implicitWidth: 22
                                    implicitHeight: 22
                                    focusPolicy: Qt.StrongFocus
                                    Accessible.role: Accessible.Button
                                    Accessible.name: "Forget " + entry.modelData.name
                                    // Only asks; the confirmation below forgets.
                                    onClicked: {
                                        deleteSpeakerAlert.speakerName = entry.modelData.name
                                        deleteSpeakerAlert.position = entry.index // opens it
                                    }
                                    contentItem: Item {
                                        SymbolIcon {
                                            anchors.centerIn: parent
                                            width: 11
                                            height: 11
                                            name: "trash"
                                            color: view.theme.textSecondary
                                        }
                                    }
                                }
                            }
                            Rectangle {
                                objectName: "speakerDivider"
                                visible: entry.index < view.speakers.length - 1
                                x: 14
                                width: parent.width - 28
                                height: 1
                                color: view.theme.hairline
                            }
                        }
                    }
                }
            }
        }

        T.AbstractButton {
            id: clearAll
            objectName: "clearSpeakersButton"
            visible: view.speakers.length > 0
            width: parent.width
            topPadding: 8
            implicitHeight: implicitContentHeight + topPadding
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: "Clear All Learned Speakers"
            onClicked: AppState.library.clearLearnedSpeakers()
            contentItem: Item {
                implicitHeight: children[0].implicitHeight
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 5
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        name: "trash"
                        color: VondrelColors.tomato
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Clear All Learned Speakers")
                        textFormat: Text.PlainText
                        font: VondrelFonts.sans(12, Font.Medium, 1)
                        color: VondrelColors.tomato
                    }
                }
            }
        }
    }

    // Names the speaker and says what stays; Return keeps it.
    AlertDialog {
        id: deleteSpeakerAlert
        objectName: "deleteSpeakerAlert"
        property int position: -1
        property string speakerName
        theme: view.theme
        title: qsTr("Delete Speaker \u201C%1\u201D?").arg(speakerName)
        message: qsTr("Vondrel stops offering this name; meetings that use it keep it.")
        cancelText: qsTr("Cancel")
        acceptText: qsTr("Delete Speaker")
        isDestructive: true
        shown: position >= 0
        onAcceptChosen: {
            const at = position
            position = -1
            // The row asked about, unless the list changed under the alert.
            if (at < view.speakers.length && view.speakers[at].name === speakerName)
                AppState.library.removeLearnedSpeaker(at)
        }
        onCancelChosen: position = -1
        onDismissed: position = -1
    }
}
