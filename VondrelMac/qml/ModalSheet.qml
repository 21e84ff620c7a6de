pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import VondrelCore

// A modal sheet centred on the window. Its one child is the content, as a
// Loader active while the sheet shows, so that it is made anew each time the
// sheet opens. The host opens it with `shown`; Escape or a click outside
// closes it and reports `dismissed`, so the host can write its flag back.
T.Dialog {
    id: sheet

    required property VondrelTheme theme
    property bool shown: false
    // The size asked for (0: the content's own); the window clamps it.
    property real sheetWidth: 0
    property real sheetHeight: 0
    // Kept clear between the sheet and the window's edges.
    property real windowMargin: 20

    signal dismissed()

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    // The host's flag still set: the user closed it.
    onClosed: if (shown) dismissed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    z: 1
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 0
    // An empty slot still shows as a sheet.
    width: Math.min(sheetWidth > 0 ? sheetWidth : implicitContentWidth > 0 ? implicitContentWidth : 320,
                    parent ? parent.width - 2 * windowMargin : 0)
    height: Math.min(sheetHeight > 0 ? sheetHeight : implicitContentHeight > 0 ? implicitContentHeight : 200,
                     parent ? parent.height - 2 * windowMargin : 0)

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutQuad }
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, sheet.theme.isDark ? 0.45 : 0.22)
    }

    background: Rectangle {
        radius: 12
        color: sheet.theme.background
        border.width: 1
        border.color: sheet.theme.hairline
    }
}
