import QtQuick
import VondrelCore

// The round mark at the leading end of a first-run option card: a ring,
// with a filled centre while the option is selected.
Item {
    id: dot

    property bool isSelected: false

    implicitWidth: 18
    implicitHeight: 18

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1.5
        border.color: dot.isSelected ? VondrelColors.lightAccent
                                     : VondrelColors.withOpacity(VondrelColors.lightTextTertiary, 0.4)
    }
    Rectangle {
        objectName: "selectionDotCentre"
        anchors.centerIn: parent
        width: 10
        height: 10
        radius: 5
        color: VondrelColors.lightAccent
        visible: dot.isSelected
    }
}
