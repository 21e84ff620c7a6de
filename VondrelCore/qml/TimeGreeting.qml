import QtQuick
import VondrelCore

// The home screen's two-line greeting: a greeting for the hour of the day,
// then the user's name in the accent colour and a full stop, all in the
// display serif italic at scale 1 (it does not follow the interface zoom).
Column {
    id: greeting

    property string name
    property VondrelTheme theme: VondrelTheme {}
    // The moment the greeting is for; taken once, when the view is made.
    property date now: new Date()

    readonly property color ink: theme.isDark ? VondrelColors.nightInk : VondrelColors.ink
    readonly property font face: VondrelFonts.serifItalic(36, 1)

    function greetingFor(hour: int): string {
        if (hour >= 5 && hour <= 11)
            return qsTr("Good morning")
        if (hour >= 12 && hour <= 16)
            return qsTr("Good afternoon")
        if (hour >= 17 && hour <= 20)
            return qsTr("Good evening")
        return qsTr("Up late")
    }

    spacing: 4

    Text {
        objectName: "greetingLine"
        text: greeting.greetingFor(greeting.now.getHours()) + ","
        textFormat: Text.PlainText
        font: greeting.face
        color: greeting.ink
    }
    Row {
        spacing: 0
        Text {
            objectName: "nameText"
            anchors.verticalCenter: parent.verticalCenter
            text: greeting.name
            textFormat: Text.PlainText
            font: greeting.face
            color: VondrelColors.tomato
        }
        Text {
            objectName: "fullStop"
            anchors.verticalCenter: parent.verticalCenter
            text: "."
            font: greeting.face
            color: greeting.ink
        }
    }
}
