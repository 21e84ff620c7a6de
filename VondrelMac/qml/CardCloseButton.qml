import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The home cards' close button: a 10-point cross in a 24-point square. It
// fades `fadingCard` out over 0.2 s, then reports `closing` for the card to run
// its close action, and gives the card its opacity back (a card that stays
// shown stays visible).
T.AbstractButton {
    id: button

    required property VondrelTheme theme
    required property Item fadingCard

    signal closing()

    implicitWidth: 24
    implicitHeight: 24
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: "Close"

    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            width: 10
            height: 10
            name: "xmark"
            color: button.theme.textTertiary
        }
    }

    onClicked: {
        if (!fade.running)
            fade.start()
    }

    function finishClosing() {
        closing()
        fadingCard.opacity = 1
    }

    SequentialAnimation {
        id: fade
        NumberAnimation {
            target: button.fadingCard
            property: "opacity"
            to: 0
            duration: 200
            easing.type: Easing.InOutQuad
        }
        ScriptAction { script: button.finishClosing() }
    }
}
