import QtQuick
import QtQuick.Templates as T
import VondrelCore

// The first-run page that chooses the recordings folder: the default one in
// Documents, or any folder picked in the folder chooser. A folder is taken
// only when the flow can create it and write there; otherwise the previous
// choice stays and the page says why.
Column {
    id: page

    required property OnboardingFlow flow
    // Anything with choose(title, acceptLabel, done); see FolderChooser.
    property var folderChooser: null
    // Why the last picked folder was refused; empty when it was not.
    property string refusal: ""

    readonly property bool defaultSelected: flow.selectedStoragePath === flow.defaultStoragePath

    spacing: 16

    function selectDefaultFolder() {
        page.refusal = page.flow.selectDefaultStorage()
    }

    function chooseCustomFolder() {
        page.folderChooser.choose(qsTr("Choose where Vondrel saves recordings"), qsTr("Select Folder"), folder => {
            if (!folder || folder.toString() === "")
                return
            page.refusal = page.flow.chooseStorageFolder(folder)
        })
    }

    Item {
        width: 1
        height: 8
    }

    OnboardingStepIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        symbol: "folder.fill"
    }

    StorageOption {
        objectName: "storageOption_default"
        isSelected: page.defaultSelected
        icon.name: "doc.text.fill"
        text: qsTr("Documents")
        subtitle: page.flow.defaultStoragePathDisplay
        detail: qsTr("Visible in your file manager, easy to find")
        onClicked: page.selectDefaultFolder()
    }

    StorageOption {
        objectName: "storageOption_custom"
        isSelected: !page.defaultSelected
        icon.name: "folder.badge.gearshape"
        text: qsTr("Custom Folder")
        subtitle: page.defaultSelected ? qsTr("Choose a folder…") : page.flow.storagePathDisplay
        detail: qsTr("A synced folder, external disk, or any folder")
        onClicked: page.chooseCustomFolder()
    }

    Text {
        objectName: "storageRefusal"
        width: page.width
        visible: page.refusal !== ""
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: page.refusal
        font: VondrelFonts.sans(11, Font.Medium, 1)
        color: VondrelColors.lightAccent
    }

    Row {
        topPadding: 4
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 2
            width: 10
            height: 10
            name: "info.circle"
            color: VondrelColors.lightTextTertiary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 2
            objectName: "storageNote"
            text: qsTr("Audio files are stored as WAV. A 1-hour meeting is about 1 GB.")
            font: VondrelFonts.sans(10, Font.Normal, 1)
            color: VondrelColors.lightTextTertiary
        }
    }

    // One option: its selection dot, symbol, title over the folder, and a
    // short detail on the trailing edge.
    component StorageOption: T.AbstractButton {
        id: option

        property bool isSelected: false
        property string subtitle
        property string detail

        width: parent ? parent.width : implicitWidth
        hoverEnabled: true
        Accessible.role: Accessible.RadioButton
        Accessible.name: text
        Accessible.checked: isSelected
        leftPadding: 16
        rightPadding: 16
        topPadding: 14
        bottomPadding: 14
        implicitHeight: implicitContentHeight + topPadding + bottomPadding

        background: Rectangle {
            objectName: "cardFace"
            radius: 10
            color: option.isSelected ? VondrelColors.withOpacity(VondrelColors.lightAccent, 0.08)
                 : option.hovered ? VondrelColors.lightSurfaceAlt : VondrelColors.lightSurface
            border.width: 1
            border.color: option.isSelected ? VondrelColors.withOpacity(VondrelColors.lightAccent, 0.4) : "transparent"
        }

        contentItem: Item { // qmllint disable deferred-property-id
            implicitHeight: Math.max(texts.implicitHeight, detailText.implicitHeight, 24)

            OnboardingSelectionDot {
                id: dot
                anchors.verticalCenter: parent.verticalCenter
                isSelected: option.isSelected
            }
            Item {
                id: symbolFrame
                anchors.left: dot.right
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 18
                SymbolIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: option.icon.name
                    color: option.isSelected ? VondrelColors.lightAccent : VondrelColors.lightTextTertiary
                }
            }
            Column {
                id: texts
                anchors.left: symbolFrame.right
                anchors.leftMargin: 14
                anchors.right: detailText.left
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    textFormat: Text.PlainText
                    text: option.text
                    font: VondrelFonts.sans(14, Font.DemiBold, 1)
                    color: VondrelColors.lightText
                }
                Text {
                    objectName: "optionSubtitle"
                    width: parent.width
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    text: option.subtitle
                    font: VondrelFonts.mono(11, 1)
                    color: VondrelColors.lightTextTertiary
                }
            }
            Text {
                id: detailText
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 130)
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
                text: option.detail
                font: VondrelFonts.sans(10, Font.Normal, 1)
                color: VondrelColors.withOpacity(VondrelColors.lightTextTertiary, 0.7)
            }
        }
    }
}
