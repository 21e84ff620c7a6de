import QtQuick

// One element of the home screen's column: made only while `shown`, and
// followed by its bottom padding. Hidden, it takes no room in the column.
Item {
    id: slot

    property bool shown: false
    property real bottomPadding: 20
    property alias sourceComponent: loader.sourceComponent
    readonly property alias item: loader.item

    visible: shown
    implicitHeight: shown ? loader.height + bottomPadding : 0

    Loader {
        id: loader
        width: slot.width
        active: slot.shown
    }
}
