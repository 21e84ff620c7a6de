import QtQuick
import QtQuick.Controls
import VondrelCore

// A hairline between groups of a header menu's items.
MenuSeparator {
    id: separator

    required property VondrelTheme theme

    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitWidth: 200
        implicitHeight: 1
        color: separator.theme.hairline
    }
}
