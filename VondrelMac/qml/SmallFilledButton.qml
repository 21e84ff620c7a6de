import QtQuick
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The cards' small filled button: a medium 12-point title in the background
// colour on the accent red. Callers set `horizontalPadding` and
// `verticalPadding`; a disabled button fades like the header's buttons.
T.Button {
    id: button

    required property MainWindowState windowState
    required property VondrelTheme theme

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        objectName: "smallButtonLabel"
        textFormat: Text.PlainText
        text: button.text
        font: VondrelFonts.sans(12, Font.Medium, button.windowState.zoomLevel)
        color: button.theme.background
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 6
        color: VondrelColors.lightAccent
    }
}
