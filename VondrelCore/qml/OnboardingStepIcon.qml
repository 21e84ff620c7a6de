import QtQuick
import VondrelCore

// The large tile at the top of a first-run page, holding one symbol.
Rectangle {
    id: tile

    property string symbol

    width: 80
    height: 80
    radius: 16
    color: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.08)

    SymbolIcon {
        anchors.centerIn: parent
        width: 32
        height: 32
        name: tile.symbol
        color: VondrelColors.lightAccent
    }
}
