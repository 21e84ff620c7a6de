import QtQuick
import QtQuick.Controls
import VondrelCore

// One accent colour: a 22-point disc; the chosen one has a thick ink ring, an
// ink disc offset behind it and a white check mark.
AbstractButton {
    id: swatch

    required property string name
    required property color swatchColor
    required property bool isSelected

    objectName: "accentSwatch:" + name
    implicitWidth: 24
    implicitHeight: 24
    Accessible.name: name
    Accessible.checked: isSelected

    background: Item {
        Rectangle {
            objectName: "offsetDisc"
            visible: swatch.isSelected
            x: 2
            y: 2
            width: 22
            height: 22
            radius: 11
            color: VondrelColors.ink
        }
        Rectangle {
            objectName: "disc"
            width: 22
            height: 22
            radius: 11
            color: swatch.swatchColor
            border.color: VondrelColors.ink
            border.width: swatch.isSelected ? 2.5 : 1
            // A pick springs into place.
            scale: swatch.isSelected ? 1 : 0.9
            Behavior on scale {
                SpringAnimation {
                    spring: LantroveAnimation.quickSpring.spring
                    damping: LantroveAnimation.quickSpring.damping
                    epsilon: 0.001
                }
            }
        }
        SymbolIcon {
            objectName: "checkmark"
            visible: swatch.isSelected
            x: 6
            y: 6
            width: 10
            height: 10
            name: "checkmark"
            color: "white"
        }
    }
    contentItem: Item {}
}
