import QtQuick
import VondrelCore
import VondrelMac

// A brief card that holds only the accent stripe and the waiting row.
BriefCardFrame {
    implicitHeight: stack.implicitHeight

    Column {
        id: stack
        width: parent.width

        Rectangle { width: parent.width; height: 2; color: VondrelColors.lightAccent }
        BriefLoadingRow { objectName: "loadingRow" }
    }
}
