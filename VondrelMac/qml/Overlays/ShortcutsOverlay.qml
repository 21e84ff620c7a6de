import QtQuick
import QtQuick.Controls
import VondrelCore
import VondrelMac

// The reference card of the program's keyboard shortcuts, in four coloured
// sections, each key text as its menu command binds it. Nothing on it but
// the close button does anything; the list scrolls under the fixed header.
Item {
    id: overlay
    objectName: "shortcutsOverlay"

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property real zoom: windowState.zoomLevel

    function close() {
        overlay.windowState.showShortcutsOverlay = false
    }

    ShortcutTable {
        id: table
    }

    OverlayBackdrop {
        objectName: "shortcutsBackdrop"
        anchors.fill: parent
        theme: overlay.theme
        onClicked: overlay.close()
    }

    // The clip keeps the card's shadow inside its 480 by 520 frame.
    Item {
        objectName: "shortcutsFrame"
        anchors.centerIn: parent
        width: 480
        height: 520
        clip: true

        // Clicks on the card stay on it rather than reaching the backdrop.
        MouseArea {
            anchors.fill: parent
        }

        RisoCard {
            id: card
            objectName: "shortcutsCard"
            anchors.fill: parent
            shadowColor: VondrelColors.violet
            offset: 7
            cornerRadius: 14
            borderWidth: 1.5
            hover: false
            isDark: overlay.theme.isDark

            Item {
                width: card.width
                height: card.height

                Item {
                    id: header
                    objectName: "shortcutsHeader"
                    width: parent.width
                    height: Math.max(titleText.implicitHeight, closeButton.height) + 36

                    SymbolIcon {
                        id: keyboardIcon
                        x: 28
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: "keyboard"
                        color: VondrelColors.violet
                    }
                    Text {
                        id: titleText
                        anchors.left: keyboardIcon.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Shortcuts")
                        font: VondrelFonts.serifItalic(22, overlay.zoom)
                        color: overlay.theme.text
                    }
                    OverlayCloseButton {
                        id: closeButton
                        objectName: "closeShortcutsButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 28
                        anchors.verticalCenter: parent.verticalCenter
                        theme: overlay.theme
                        text: qsTr("Close shortcuts")
                        onClicked: overlay.close()
                    }
                }

                Rectangle {
                    id: rule
                    anchors.top: header.bottom
                    width: parent.width
                    height: 1
                    color: overlay.theme.text
                    opacity: 0.08
                }

                Flickable {
                    id: list
                    objectName: "shortcutsList"
                    anchors.top: rule.bottom
                    anchors.bottom: parent.bottom
                    width: parent.width
                    contentHeight: sections.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                    }

                    Column {
                        id: sections
                        x: 28
                        width: list.width - 56
                        topPadding: 20
                        bottomPadding: 20

                        Repeater {
                            model: table

                            // Qt 6.4 cannot bind the delegates of a view a Loader makes to this
                            // file's ids, so they reach them unqualified.
                            // qmllint disable unqualified
                            ShortcutRow {
                                width: sections.width
                                theme: overlay.theme
                                zoom: overlay.zoom
                            }
                            // qmllint enable unqualified
                        }
                    }
                }
            }
        }
    }
}
