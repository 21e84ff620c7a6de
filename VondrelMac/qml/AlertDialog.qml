pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import VondrelCore

// One modal alert centred on the window: a title, a message shown as plain
// text, and an accept button with an optional cancel button before it. The
// host opens it with `shown` and hears back which way it closed: a button
// (acceptChosen, cancelChosen) or Escape and a click outside (dismissed).
T.Dialog {
    id: alert

    required property VondrelTheme theme
    property string message
    property string acceptText: qsTr("OK")
    // Empty: no cancel button.
    property string cancelText: ""
    // The accept button deletes or discards: it takes the warning colour, and
    // the focus (which Return presses) starts on the cancel button.
    property bool isDestructive: false
    property bool shown: false

    signal acceptChosen()
    signal cancelChosen()
    signal dismissed()

    // Whether the close under way comes from a button.
    property bool chosen: false

    function choose(accepting: bool) {
        chosen = true
        if (accepting)
            acceptChosen()
        else
            cancelChosen()
        close()
    }

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onAboutToShow: chosen = false
    // The button with the focus is the default; it takes the keys however
    // the alert was asked for (a menu, a key sequence, a click), so Return
    // never deletes.
    readonly property bool cancelIsDefault: isDestructive && cancelText !== ""
    function button(item: Item, name: string): Item {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = button(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    onOpened: {
        const target = button(contentItem, cancelIsDefault ? "alertCancelButton" : "alertAcceptButton")
        if (target)
            target.forceActiveFocus(Qt.PopupFocusReason)
    }
    // The host's flag still set: the user closed it without a button.
    onClosed: if (!chosen && shown) dismissed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    // Alerts stand over the sheets.
    z: 2
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    width: Math.min(400, parent ? parent.width - 40 : 400)
    padding: 22
    topPadding: 20
    bottomPadding: 20
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutQuad }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 150; easing.type: Easing.OutQuad }
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, alert.theme.isDark ? 0.5 : 0.28)
    }

    background: Rectangle {
        radius: 14
        color: alert.theme.card
        border.width: 1
        border.color: alert.theme.hairline
    }

    contentItem: Column {
        spacing: 18

        Column {
            width: parent.width
            spacing: 8
            Text {
                objectName: "alertTitle"
                width: parent.width
                text: alert.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: VondrelFonts.sans(15, Font.DemiBold, 1)
                color: alert.theme.text
            }
            Text {
                objectName: "alertMessage"
                // A fixed width, so the wrapped lines never feed back into it.
                width: parent.width
                text: alert.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.1
                font: VondrelFonts.sans(13, Font.Normal, 1)
                color: alert.theme.textSecondary
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 10
            QuietButton {
                objectName: "alertCancelButton"
                visible: alert.cancelText !== ""
                text: alert.cancelText
                isDark: alert.theme.isDark
                focus: alert.cancelIsDefault
                onClicked: alert.choose(false)
            }
            PressButton {
                objectName: "alertAcceptButton"
                text: alert.acceptText
                size: PressButton.Sm
                color: alert.isDestructive ? VondrelColors.tomato : VondrelColors.mustard
                inkText: !alert.isDestructive
                isDark: alert.theme.isDark
                focus: !alert.cancelIsDefault
                onClicked: alert.choose(true)
            }
        }
    }
}
