import QtQuick
import VondrelCore
import VondrelMac

// The home screen's greeting and today's date, read from the state's clock
// when the header is made and again on each of its minute ticks.
Column {
    id: header

    required property MainWindowState windowState
    required property VondrelTheme theme

    property date now: AppState.now()

    Connections {
        target: AppState
        function onMinuteTick() { header.now = AppState.now() }
    }

    spacing: 6
    bottomPadding: 32

    TimeGreeting {
        objectName: "timeGreeting"
        // A name of blanks is shown as it is.
        name: AppState.settings.userName === "" ? qsTr("there") : AppState.settings.userName
        now: header.now
        theme: header.theme
    }
    // The label has no padding of its own: 4 points above it.
    Item {
        implicitWidth: date.implicitWidth
        implicitHeight: date.implicitHeight + 4

        EyebrowLabel {
            id: date
            objectName: "homeDate"
            y: 4
            text: MainWindowRules.homeDateText(header.now)
            color: VondrelColors.inkMuted
        }
    }
}
