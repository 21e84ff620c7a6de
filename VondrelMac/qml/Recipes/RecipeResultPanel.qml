import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore

// The last run's result under the cards: an accent bar, "RESULT" with the
// copy and close buttons, and the text as it came, selectable and scrolling
// past 240 points. The sheet answers `copy` and `close`.
Rectangle {
    id: panel

    required property string output
    // The copy button reads "Copied" while this holds.
    required property bool copied

    signal copy()
    signal close()

    implicitHeight: column.implicitHeight
    radius: 10
    color: VondrelColors.lightBackgroundAlt
    border.width: 1
    border.color: VondrelColors.hairline
    clip: true

    Column {
        id: column
        width: parent.width

        Rectangle {
            width: parent.width
            height: 2
            color: VondrelColors.lightAccent
        }

        Column {
            x: 16
            width: parent.width - 32
            topPadding: 16
            bottomPadding: 16
            spacing: 12

            Item {
                width: parent.width
                height: Math.max(copyButton.implicitHeight, closeButton.implicitHeight)

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "RESULT"
                    textFormat: Text.PlainText
                    font: VondrelFonts.tracked(VondrelFonts.mono(10, 1), 1)
                    color: VondrelColors.lightAccent
                }

                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    T.AbstractButton {
                        id: copyButton
                        objectName: "recipeCopyButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.copied ? "Copied" : "Copy"
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 4
                        bottomPadding: 4
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        onClicked: panel.copy()

                        readonly property color foreground: panel.copied ? VondrelColors.fromHex("8bb587")
                                                                         : VondrelColors.lightTextSecondary

                        contentItem: Row {
                            spacing: 4
                            SymbolIcon {
                                objectName: "recipeCopySymbol"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 10
                                height: 10
                                name: panel.copied ? "checkmark" : "doc.on.doc"
                                color: copyButton.foreground
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: copyButton.text
                                textFormat: Text.PlainText
                                font: VondrelFonts.sans(10, Font.Medium, 1)
                                color: copyButton.foreground
                            }
                        }
                        background: Rectangle {
                            radius: 5
                            color: VondrelColors.lightCard
                            border.width: 1
                            border.color: VondrelColors.hairline
                        }
                        VondrelFocusRing {
                            cornerRadius: 5
                        }
                    }

                    T.AbstractButton {
                        id: closeButton
                        objectName: "recipeResultCloseButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Close"
                        implicitWidth: 20
                        implicitHeight: 20
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        onClicked: panel.close()
                        contentItem: Item {
                            SymbolIcon {
                                anchors.centerIn: parent
                                width: 9
                                height: 9
                                name: "xmark"
                                color: VondrelColors.lightTextTertiary
                            }
                        }
                        VondrelFocusRing {
                            cornerRadius: 4
                        }
                    }
                }
            }

            ScrollView {
                id: outputScroll
                objectName: "recipeOutputScroll"
                width: parent.width
                height: Math.min(outputText.implicitHeight, 240)
                contentWidth: availableWidth
                ScrollBar.vertical.policy: outputText.implicitHeight > 240 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

                TextEdit {
                    id: outputText
                    objectName: "recipeOutputText"
                    width: outputScroll.availableWidth
                    text: panel.output
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: VondrelFonts.sans(13, Font.Normal, 1)
                    color: VondrelColors.lightText
                    selectionColor: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.3)
                    selectedTextColor: VondrelColors.lightText
                }
            }
        }
    }
}
