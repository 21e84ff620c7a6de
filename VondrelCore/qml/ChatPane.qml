import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore

// A chat about one meeting. The host owns everything: it hands in the
// messages, the input text and whether an answer is on its way, and decides
// what sending does. The pane writes `inputText` when the user types or picks
// a suggestion (a host that binds it listens to inputTextChanged), and emits
// `send` for the send button, Return in the field, and 50 ms after a
// suggestion is picked. It draws no background of its own.
Item {
    id: pane

    // ChatMessage records as plain objects: {id, role ("user" or
    // "assistant"), text, citations}; citations are not shown here.
    property var messages: []
    property string inputText: ""
    property VondrelTheme theme: VondrelTheme {}
    property bool isTyping: false
    // Opens a link of an answer. Answers are model output, so only web and
    // mail links ever reach it; set it to null to open nothing.
    property var linkHandler: function (url) { Qt.openUrlExternally(url) }

    signal send()

    readonly property var suggestions: [
        "What were the main decisions?",
        "Summarize the action items",
        "What did we agree on pricing?"
    ]
    readonly property bool sendReady: ChatPaneRules.isSendReady(inputText, isTyping)
    readonly property bool showsEmptyState: messageRows.count === 0 && !isTyping
    readonly property bool isScrolling: scrollAnimation.running

    function chooseSuggestion(question) {
        inputText = question
        suggestionSend.start()
    }

    function openLink(url) {
        if (linkHandler && ChatPaneRules.isOpenableLink(url))
            // The callback is a function held in a var property.
            linkHandler(url) // qmllint disable type
    }

    // Scrolling follows the conversation only when the number of messages
    // changes (not when the pane first appears) and when an answer starts
    // coming; otherwise the position stays where the user left it.
    function scrollTo(place) {
        scrollAnimation.stop()
        const from = scroller.contentY
        if (place === "typing")
            scroller.positionViewAtEnd()
        else
            scroller.positionViewAtIndex(place, ListView.End)
        const to = scroller.contentY
        scroller.contentY = from
        scrollAnimation.to = to
        scrollAnimation.start()
    }

    implicitWidth: 420
    implicitHeight: 560

    property bool shown: false
    Component.onCompleted: shown = true

    Timer {
        id: suggestionSend
        interval: 50
        onTriggered: pane.send()
    }

    IdentifiedListModel {
        id: messageRows
        items: pane.messages
        onCountChanged: {
            if (pane.shown && count > 0)
                // Qt.callLater is a method; this version's lint does not know it.
                Qt.callLater(pane.scrollTo, count - 1) // qmllint disable type
        }
    }

    onIsTypingChanged: {
        if (isTyping)
            // Qt.callLater is a method; this version's lint does not know it.
            Qt.callLater(scrollTo, "typing") // qmllint disable type
    }

    NumberAnimation {
        id: scrollAnimation
        target: scroller
        property: "contentY"
        duration: 250
        easing.type: Easing.InOutQuad
    }

    PaneHeaderLabel {
        id: header
        x: 28
        y: 24
        width: pane.width - 56
        theme: pane.theme
        text: "ASK VONDREL ABOUT THIS MEETING"
    }

    ListView {
        id: scroller
        objectName: "messageScroller"
        anchors {
            left: parent.left
            right: parent.right
            leftMargin: 28
            rightMargin: 28
            top: header.bottom
            topMargin: 16
            bottom: inputBar.top
        }
        clip: true
        spacing: 12
        boundsBehavior: Flickable.StopAtBounds
        model: messageRows
        // The user's own scrolling wins over following the conversation.
        onMovementStarted: scrollAnimation.stop()
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        // The header, rows and footer reach the pane by id, which this Qt's
        // lint cannot follow into a list's components (the pragma that would
        // let it, ComponentBehavior: Bound, breaks this list's header).
        // qmllint disable unqualified
        header: ChatEmptyState {
            width: scroller.width
            visible: pane.showsEmptyState
            height: pane.showsEmptyState ? implicitHeight : 0
            theme: pane.theme
            suggestions: pane.suggestions
            onChosen: question => pane.chooseSuggestion(question)
        }

        delegate: ChatMessageRow {
            required property var item
            width: ListView.view.width
            message: item
            theme: pane.theme
            onLinkActivated: link => pane.openLink(link)
        }

        // The typing row, then the 8-point inset below the last item (part
        // of the content, so scrolling to the end shows it).
        footer: Item {
            width: scroller.width
            height: (pane.isTyping ? typingRow.height + (messageRows.count > 0 ? 12 : 0) : 0) + 8
            TypingRow {
                id: typingRow
                objectName: "typingRow"
                visible: pane.isTyping
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                theme: pane.theme
            }
        }
        // qmllint enable unqualified
    }

    Item {
        id: inputBar
        anchors {
            left: parent.left
            right: parent.right
            bottom: parent.bottom
        }
        height: field.height + 32

        T.TextField {
            id: field
            objectName: "inputField"
            anchors {
                left: parent.left
                leftMargin: 28
                right: sendButton.left
                rightMargin: 8
                verticalCenter: parent.verticalCenter
            }
            implicitHeight: contentHeight + topPadding + bottomPadding
            leftPadding: 12
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            text: pane.inputText
            enabled: !pane.isTyping
            placeholderText: "Ask about this meeting…"
            font: VondrelFonts.sans(13, Font.Normal, 1)
            color: enabled ? pane.theme.text : pane.theme.textSecondary
            selectionColor: VondrelColors.withOpacity(VondrelColors.tomato, 0.3)
            selectedTextColor: pane.theme.text
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            onTextEdited: pane.inputText = text
            onAccepted: pane.send()

            background: Rectangle {
                color: pane.theme.card
                radius: 9
                border.width: 1
                border.color: pane.theme.hairline
            }

            Text {
                x: field.leftPadding
                width: field.width - field.leftPadding - field.rightPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: field.length === 0 && field.preeditText.length === 0
                textFormat: Text.PlainText
                text: field.placeholderText
                font: field.font
                color: pane.theme.textTertiary
                elide: Text.ElideRight
            }
        }

        T.Button {
            id: sendButton
            objectName: "sendButton"
            anchors {
                right: parent.right
                rightMargin: 28
                verticalCenter: parent.verticalCenter
            }
            implicitWidth: 22
            implicitHeight: 22
            enabled: pane.sendReady
            focusPolicy: Qt.TabFocus
            onClicked: pane.send()

            contentItem: Item {
                Spinner {
                    objectName: "sendSpinner"
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    scale: 0.7
                    visible: pane.isTyping
                    running: pane.isTyping
                    color: pane.theme.textSecondary
                }
                SymbolIcon {
                    objectName: "sendIcon"
                    anchors.fill: parent
                    visible: !pane.isTyping
                    name: "arrow.up.circle.fill"
                    color: pane.sendReady ? VondrelColors.tomato
                        : VondrelColors.withOpacity(pane.theme.textSecondary, 0.6)
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: pane.theme.hairline
        }
    }
}
