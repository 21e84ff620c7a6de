pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// The product card with the program's version, this computer's chip,
// memory and free disk (read afresh each time the tab shows), and the brand
// card.
Column {
    id: tab

    // The settings window (LantroveSettingsView): its theme, tint, notice
    // state and actions.
    required property var window
    readonly property VondrelTheme theme: window.theme
    readonly property color tint: window.tint
    readonly property LocalModelManager manager: AppState.ai.localModelManager
    readonly property var hardware: manager.hardwareInfo

    objectName: "aboutTab"
    spacing: 18

    Component.onCompleted: manager.refreshHardwareInfo()

    RisoCard {
        objectName: "productCard"
        width: tab.width
        height: productLine.implicitHeight + 40
        shadowColor: VondrelColors.tomato
        offset: 5
        cornerRadius: 14
        borderWidth: 1.5
        bg: tab.theme.card
        hover: false
        isDark: tab.theme.isDark
        Item {
            id: productLine
            x: 20
            y: 20
            width: parent.width - 40
            implicitHeight: Math.max(mark.height, names.implicitHeight, versions.implicitHeight)
            LantroveMark {
                id: mark
                anchors.verticalCenter: parent.verticalCenter
                size: 48
                shadowColor: VondrelColors.tomato
                shadowOffset: 4
            }
            Column {
                id: names
                anchors.left: mark.right
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    text: "Vondrel"
                    textFormat: Text.PlainText
                    font: VondrelFonts.serifItalic(28, 1)
                    color: tab.theme.text
                }
                Text {
                    text: qsTr("Your meetings, on your computer.")
                    textFormat: Text.PlainText
                    font: VondrelFonts.serifItalic(14, 1)
                    color: tab.theme.textTertiary
                }
            }
            Column {
                id: versions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "versionText"
                    anchors.right: parent.right
                    text: "v" + Qt.application.version
                    textFormat: Text.PlainText
                    font: VondrelFonts.mono(11, 1)
                    color: tab.theme.textSecondary
                }
                Text {
                    anchors.right: parent.right
                    text: qsTr("Linux")
                    textFormat: Text.PlainText
                    font: VondrelFonts.mono(10, 1)
                    color: tab.theme.textTertiary
                }
            }
        }
    }

    SettingsSection {
        theme: tab.theme
        tint: tab.tint
        title: qsTr("This computer")

        Repeater {
            model: [
                { title: qsTr("Chip"), value: tab.hardware.chipName },
                { title: qsTr("RAM"), value: tab.hardware.totalRAMGB + " GB" },
                { title: qsTr("Free disk"), value: tab.hardware.availableDiskGB + " GB" },
            ]
            delegate: SettingsLabelledRow {
                id: valueRow
                required property var modelData
                theme: tab.theme
                title: modelData.title
                Text {
                    objectName: "value"
                    text: valueRow.modelData.value
                    textFormat: Text.PlainText
                    font: VondrelFonts.mono(11, 1)
                    color: tab.theme.textSecondary
                }
            }
        }
    }

    Item {
        width: tab.width
        height: brand.height + 8
        DictionaryCard {
            id: brand
            y: 8
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(340, tab.width)
            tilt: -1
            theme: tab.theme
        }
    }
}
