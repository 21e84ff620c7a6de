pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore
import VondrelMac

// What the next recording captures, on a small framed button; a click opens
// the sources under it. A choice goes out through modeChosen and
// deviceChosen (mode first) and, while appliesChoices, is also written to
// the recording area; the picker then shows what it is handed back.
Item {
    id: picker

    required property VondrelTheme theme
    property bool isCompact: false
    // What it shows: the recording area's unless the host hands in others.
    property string captureMode: AppState.recording.captureMode
    // Maps with "id", "name", "isDefault" and "iconName".
    property var devices: AppState.recording.audioDevices.inputDevices
    // A number, or undefined/null for the default input.
    property var selectedDeviceID: AppState.recording.audioDevices.selectedDeviceID
    property bool systemAudioAvailable: AppState.recording.systemAudioAvailable
    property bool appliesChoices: true

    readonly property bool showPopover: popover.visible
    readonly property bool isHovering: button.hovered
    readonly property real zoom: VondrelZoom.factor
    readonly property audioSourcePickerSizes sizes: AudioSourceRules.sizesFor(isCompact)
    readonly property color modeColor: AudioSourceRules.colorOf(captureMode)
    readonly property bool isSystemAudio: captureMode === "systemAudio"
    readonly property color micColor: AudioSourceRules.colorOf("mic")
    readonly property color systemColor: AudioSourceRules.colorOf("systemAudio")
    readonly property string deviceLine: AudioSourceRules.buttonDeviceLine(captureMode, devices, selectedDeviceID)

    signal modeChosen(string mode)
    signal deviceChosen(var id)

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    function tinted(color: color, alpha: real): color {
        return Qt.rgba(color.r, color.g, color.b, alpha)
    }
    function bold(font: font): font {
        font.weight = Font.Bold
        return font
    }
    function setMode(mode: string) {
        modeChosen(mode)
        if (appliesChoices)
            AppState.recording.captureMode = mode
    }
    function selectDevice(id) {
        const chosen = id === undefined ? null : id
        deviceChosen(chosen)
        if (appliesChoices)
            AppState.recording.audioDevices.selectedDeviceID = chosen
    }
    function chooseMicrophone(rowID) {
        // Decided on the state before the click.
        const next = AudioSourceRules.selectionAfterMicrophoneClick(captureMode, rowID, selectedDeviceID)
        setMode("mic")
        selectDevice(next)
        popover.close()
    }
    function chooseSystemAudio() {
        setMode("systemAudio")
        popover.close()
    }

    // One source of the popover: tile, title (with the default badge),
    // subtitle and the selection mark.
    component SourceRow: AbstractButton {
        id: row

        required property VondrelTheme theme
        required property real zoom
        required property bool selected
        required property color tint
        required property string symbol
        required property string title
        property bool isDefault: false
        property string subtitle: ""

        Accessible.role: Accessible.RadioButton
        Accessible.name: title
        Accessible.checked: selected
        leftPadding: 14
        rightPadding: 14
        topPadding: 7
        bottomPadding: 7
        hoverEnabled: true

        background: Item {
            Rectangle {
                x: 6
                width: parent.width - 12
                height: parent.height
                radius: 8
                color: row.selected ? Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.06) : "transparent"
            }
        }

        contentItem: RowLayout {
            spacing: 10

            Rectangle {
                objectName: "sourceRowTile"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                radius: 5
                color: row.selected ? Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.15) : row.theme.surfaceAlt

                SymbolIcon {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    name: row.symbol
                    color: row.selected ? row.tint : row.theme.textTertiary
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 5

                    Text {
                        objectName: "sourceRowTitle"
                        Layout.fillWidth: true
                        Layout.preferredWidth: implicitWidth
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: VondrelFonts.sans(12.5, row.selected ? Font.DemiBold : Font.Normal, row.zoom)
                        color: row.selected ? row.theme.text : row.theme.textSecondary
                    }

                    Rectangle {
                        objectName: "defaultBadge"
                        visible: row.isDefault
                        implicitWidth: children[0].implicitWidth + 10
                        implicitHeight: children[0].implicitHeight + 4
                        radius: height / 2
                        color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.12)

                        Text {
                            anchors.centerIn: parent
                            text: "DEFAULT"
                            font: {
                                const font = VondrelFonts.tracked(VondrelFonts.mono(7.5, 1), 0.6)
                                font.weight = Font.Bold
                                return font
                            }
                            color: row.tint
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                    }
                }

                Text {
                    visible: row.subtitle !== ""
                    Layout.fillWidth: true
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: VondrelFonts.sans(10, Font.Normal, row.zoom)
                    color: row.theme.textTertiary
                }
            }

            Rectangle {
                objectName: "selectionMark"
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                radius: 9
                color: row.selected ? row.tint : "transparent"
                border.width: row.selected ? 0 : 1.5
                border.color: row.theme.hairline

                SymbolIcon {
                    visible: row.selected
                    anchors.centerIn: parent
                    width: 9
                    height: 9
                    name: "checkmark"
                    color: "white"
                }
            }
        }
    }

    // "MICROPHONE" and "SYSTEM AUDIO": a short bar and the title in the section's colour.
    component SectionHeader: RowLayout {
        id: header

        required property string title
        required property color tint

        spacing: 6

        Rectangle {
            Layout.preferredWidth: 3
            Layout.preferredHeight: 12
            radius: 1.5
            color: header.tint
        }
        Text {
            textFormat: Text.PlainText
            text: header.title
            font: {
                const font = VondrelFonts.tracked(VondrelFonts.mono(9, 1), 1.4)
                font.weight = Font.Bold
                return font
            }
            color: header.tint
        }
    }

    AbstractButton {
        id: button
        objectName: "audioSourcePickerButton"

        anchors.fill: parent
        hoverEnabled: true
        Accessible.role: Accessible.ComboBox
        Accessible.name: (picker.isSystemAudio ? "System Audio" : "Microphone") + ", " + picker.deviceLine
        leftPadding: picker.sizes.horizontalInset
        rightPadding: picker.sizes.horizontalInset
        topPadding: picker.sizes.verticalInset
        bottomPadding: picker.sizes.verticalInset
        onClicked: popover.visible ? popover.close() : popover.open()

        background: Rectangle {
            objectName: "audioSourcePickerFrame"
            radius: picker.sizes.cornerRadius
            color: picker.theme.card
            border.width: picker.showPopover ? 1.5 : 1
            border.color: picker.showPopover ? picker.tinted(picker.modeColor, 0.5)
                : picker.isHovering ? picker.tinted(picker.theme.textTertiary, 0.3) : picker.theme.hairline
        }

        contentItem: RowLayout {
            spacing: picker.sizes.spacing

            Rectangle {
                objectName: "audioSourceModeTile"
                Layout.preferredWidth: picker.sizes.tileSide
                Layout.preferredHeight: picker.sizes.tileSide
                radius: picker.sizes.tileCornerRadius
                rotation: -2
                antialiasing: true
                color: picker.modeColor
                border.width: 1.5
                border.color: picker.theme.isDark ? VondrelColors.nightDivider : VondrelColors.ink

                SymbolIcon {
                    anchors.centerIn: parent
                    width: picker.sizes.tileSymbolSize
                    height: picker.sizes.tileSymbolSize
                    name: picker.isSystemAudio ? "display" : "mic.fill"
                    color: "white"
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1

                Text {
                    objectName: "audioSourceOverline"
                    text: picker.isSystemAudio ? "SYSTEM" : "MIC"
                    font: picker.bold(VondrelFonts.tracked(VondrelFonts.mono(picker.sizes.overlineSize, 1), 1.2))
                    color: picker.modeColor
                }
                Text {
                    objectName: "audioSourceDeviceLine"
                    Layout.fillWidth: true
                    text: picker.deviceLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: VondrelFonts.sans(picker.sizes.deviceLineSize, Font.Normal, picker.zoom)
                    color: picker.theme.textSecondary
                }
            }

            // Up and down chevrons, 7 points, bold.
            Canvas {
                objectName: "audioSourceChevron"
                Layout.preferredWidth: 7
                Layout.preferredHeight: 10
                property color tint: picker.theme.textTertiary
                onTintChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.strokeStyle = tint
                    ctx.lineWidth = 1.6
                    ctx.lineCap = "round"
                    ctx.lineJoin = "round"
                    ctx.beginPath()
                    ctx.moveTo(1, 3.6)
                    ctx.lineTo(3.5, 1.1)
                    ctx.lineTo(6, 3.6)
                    ctx.moveTo(1, 6.4)
                    ctx.lineTo(3.5, 8.9)
                    ctx.lineTo(6, 6.4)
                    ctx.stroke()
                }
            }
        }
    }

    Popup {
        id: popover
        objectName: "audioSourcePopover"

        parent: button
        x: (button.width - width) / 2
        y: button.height + 6
        width: Math.max(280, implicitWidth)
        margins: 8
        padding: 0
        topPadding: 6
        bottomPadding: 6
        // The button's own click toggles it.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onAboutToShow: AppState.recording.refreshSystemAudioAvailable()

        background: Rectangle {
            color: picker.theme.background
            radius: 10
            border.width: 1
            border.color: picker.theme.hairline
        }

        contentItem: ColumnLayout {
            spacing: 0

            SectionHeader {
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 10
                Layout.bottomMargin: 6
                title: "MICROPHONE"
                tint: picker.micColor
            }

            Repeater {
                objectName: "microphoneRows"
                model: picker.devices

                SourceRow {
                    required property var modelData

                    Layout.fillWidth: true
                    objectName: "microphoneRow"
                    theme: picker.theme
                    zoom: picker.zoom
                    tint: picker.micColor
                    symbol: modelData.iconName
                    title: modelData.name
                    isDefault: modelData.isDefault
                    selected: AudioSourceRules.isRowSelected(picker.captureMode, modelData.id, modelData.isDefault, picker.selectedDeviceID)
                    onClicked: picker.chooseMicrophone(modelData.id)
                }
            }

            RowLayout {
                objectName: "noInputDevices"
                visible: !picker.devices || picker.devices.length === 0
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 6

                SymbolIcon {
                    Layout.preferredWidth: 10
                    Layout.preferredHeight: 10
                    name: "exclamationmark.triangle"
                    color: picker.micColor
                }
                Text {
                    text: "No input devices found"
                    font: VondrelFonts.sans(11, Font.Normal, picker.zoom)
                    color: picker.theme.textTertiary
                }
            }

            RowLayout {
                objectName: "orSeparator"
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 8

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: picker.theme.hairline
                }
                Text {
                    text: "OR"
                    font: picker.bold(VondrelFonts.tracked(VondrelFonts.mono(8, 1), 1))
                    color: picker.theme.textTertiary
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: picker.theme.hairline
                }
            }

            SectionHeader {
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.bottomMargin: 6
                title: "SYSTEM AUDIO"
                tint: picker.systemColor
            }

            SourceRow {
                objectName: "systemAudioRow"
                Layout.fillWidth: true
                theme: picker.theme
                zoom: picker.zoom
                tint: picker.systemColor
                symbol: "display"
                title: "System Audio"
                subtitle: "Captures Zoom, Meet, Teams, etc."
                selected: picker.isSystemAudio
                onClicked: picker.chooseSystemAudio()
            }

            // Only while there is no output to record from.
            RowLayout {
                objectName: "systemAudioNote"
                visible: !picker.systemAudioAvailable
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 10
                Layout.bottomMargin: 6
                Layout.maximumWidth: 280 - 28
                spacing: 4

                SymbolIcon {
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    name: "info.circle"
                    color: picker.theme.textTertiary
                }
                Text {
                    Layout.fillWidth: true
                    text: "System Audio needs a sound output to record from."
                    wrapMode: Text.WordWrap
                    font: VondrelFonts.sans(9, Font.Normal, 1)
                    color: picker.theme.textTertiary
                }
            }
        }
    }
}
