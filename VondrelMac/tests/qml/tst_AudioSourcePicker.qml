import QtQuick
import QtTest
import VondrelCore
import VondrelMac

TestCase {
    id: testCase
    name: "AudioSourcePicker"
    when: windowShown
    visible: true
    width: 520
    height: 560

    // The default input first, then a second one.
    readonly property var twoDevices: [
        { id: 3, name: "MacBook Pro Microphone", isDefault: true, iconName: "laptopcomputer" },
        { id: 7, name: "External USB Mic", isDefault: false, iconName: "cable.connector" }
    ]

    // A picker on its own backdrop, with room for the open popover below it.
    Component {
        id: backdropComponent
        Rectangle {
            property alias picker: framed
            property VondrelTheme theme: VondrelTheme {}
            // What the picker reported, in order.
            property var calls: []
            width: 360
            height: 400
            color: theme.background
            AudioSourcePicker {
                id: framed
                x: 24
                y: 24
                width: isCompact ? Math.min(implicitWidth, 260) : implicitWidth
                theme: parent.theme
                appliesChoices: false
                onModeChosen: mode => parent.calls.push("mode " + mode)
                onDeviceChosen: id => parent.calls.push("device " + id)
            }
        }
    }

    function makePicker(properties) {
        // A binding that breaks or a missing name shows as a warning.
        failOnWarning(/.*/)
        const backdrop = createTemporaryObject(backdropComponent, testCase)
        verify(backdrop)
        for (const key in properties)
            backdrop.picker[key] = properties[key]
        frames.rendered(backdrop)
        return backdrop
    }

    function open(picker) {
        const button = findChild(picker, "audioSourcePickerButton")
        mouseClick(button)
        tryVerify(() => picker.showPopover, 2000)
        const popover = findChild(picker, "audioSourcePopover")
        tryVerify(() => popover.opened, 2000)
        // Rows are clicked by their place: wait until the column has laid them out.
        const rows = microphoneRows(picker)
        if (rows.length > 1)
            tryVerify(() => rows[1].y > rows[0].y + rows[0].height / 2, 2000)
        frames.rendered(picker)
        return popover
    }

    function microphoneRows(picker) {
        const repeater = findChild(picker, "microphoneRows")
        return Array.from({ length: repeater.count }, (_, index) => repeater.itemAt(index))
    }

    function test_rowSelection_data() {
        return [
            { tag: "mic, default input", mode: "mic", selected: undefined, rows: [true, false], system: false },
            { tag: "mic, second chosen", mode: "mic", selected: 7, rows: [false, true], system: false },
            { tag: "mic, chosen input gone", mode: "mic", selected: 99, rows: [false, false], system: false },
            { tag: "system, default input", mode: "systemAudio", selected: undefined, rows: [false, false], system: true },
            { tag: "system, second chosen", mode: "systemAudio", selected: 7, rows: [false, false], system: true },
        ]
    }
    function test_rowSelection(data) {
        const backdrop = makePicker({ devices: twoDevices, captureMode: data.mode, selectedDeviceID: data.selected })
        open(backdrop.picker)
        const rows = microphoneRows(backdrop.picker)
        compare(rows.map(row => row.title), ["MacBook Pro Microphone", "External USB Mic"], "rows show the full names")
        compare(rows.map(row => row.selected), data.rows)
        compare(rows.map(row => findChild(row, "defaultBadge").visible), [true, false])
        compare(findChild(backdrop.picker, "systemAudioRow").selected, data.system)
        // The mark of a selected row is filled with the section's colour.
        const marks = rows.map(row => findChild(row, "selectionMark"))
        for (let i = 0; i < rows.length; ++i)
            compare(marks[i].color.a > 0, data.rows[i], "mark " + i)
    }

    function test_clicks_data() {
        return [
            { tag: "mic: another row chooses it", mode: "mic", selected: undefined, row: 1, calls: ["mode mic", "device 7"] },
            { tag: "mic: the chosen row returns to the default", mode: "mic", selected: 7, row: 1, calls: ["mode mic", "device null"] },
            { tag: "mic: the default row chooses it", mode: "mic", selected: 7, row: 0, calls: ["mode mic", "device 3"] },
            { tag: "system: the chosen row chooses it again", mode: "systemAudio", selected: 7, row: 1, calls: ["mode mic", "device 7"] },
            { tag: "system: another row chooses it", mode: "systemAudio", selected: undefined, row: 0, calls: ["mode mic", "device 3"] },
            { tag: "system row keeps the device", mode: "mic", selected: 7, row: -1, calls: ["mode systemAudio"] },
        ]
    }
    function test_clicks(data) {
        const backdrop = makePicker({ devices: twoDevices, captureMode: data.mode, selectedDeviceID: data.selected })
        const popover = open(backdrop.picker)
        const row = data.row < 0 ? findChild(backdrop.picker, "systemAudioRow") : microphoneRows(backdrop.picker)[data.row]
        mouseClick(row)
        compare(backdrop.calls, data.calls)
        tryVerify(() => !popover.visible, 2000)
        verify(!backdrop.picker.showPopover)
    }

    function test_theButtonTogglesThePopoverAndItsFrameFollows() {
        const backdrop = makePicker({ devices: twoDevices, captureMode: "systemAudio" })
        const picker = backdrop.picker
        const frame = findChild(picker, "audioSourcePickerFrame")
        verify(Qt.colorEqual(frame.border.color, backdrop.theme.hairline))
        compare(frame.border.width, 1)
        mouseMove(findChild(picker, "audioSourcePickerButton"))
        tryVerify(() => picker.isHovering, 2000)
        const tertiary = backdrop.theme.textTertiary
        verify(Qt.colorEqual(frame.border.color, Qt.rgba(tertiary.r, tertiary.g, tertiary.b, 0.3)), String(frame.border.color))
        open(picker)
        compare(frame.border.width, 1.5)
        const violet = VondrelColors.violet
        verify(Qt.colorEqual(frame.border.color, Qt.rgba(violet.r, violet.g, violet.b, 0.5)), String(frame.border.color))
        mouseClick(findChild(picker, "audioSourcePickerButton"))
        tryVerify(() => !picker.showPopover, 2000)
        compare(backdrop.calls, [], "opening and closing chooses nothing")
    }

    function test_buttonFaces_data() {
        return [
            { tag: "mic, default", mode: "mic", selected: undefined, devices: "two", overline: "MIC", line: "Microphone", symbol: "mic.fill" },
            { tag: "mic, chosen", mode: "mic", selected: 7, devices: "two", overline: "MIC", line: "USB Mic", symbol: "mic.fill" },
            { tag: "mic, chosen gone", mode: "mic", selected: 99, devices: "two", overline: "MIC", line: "Default", symbol: "mic.fill" },
            { tag: "mic, no inputs", mode: "mic", selected: undefined, devices: "none", overline: "MIC", line: "Default", symbol: "mic.fill" },
            { tag: "system", mode: "systemAudio", selected: 7, devices: "two", overline: "SYSTEM", line: "Zoom \u00B7 Meet \u00B7 Teams", symbol: "display" },
        ]
    }
    function test_buttonFaces(data) {
        const backdrop = makePicker({ devices: data.devices === "two" ? twoDevices : [], captureMode: data.mode,
            selectedDeviceID: data.selected })
        const picker = backdrop.picker
        compare(findChild(picker, "audioSourceOverline").text, data.overline)
        compare(findChild(picker, "audioSourceDeviceLine").text, data.line)
        const tile = findChild(picker, "audioSourceModeTile")
        compare(tile.rotation, -2)
        verify(Qt.colorEqual(tile.color, data.mode === "mic" ? VondrelColors.lightAccent : VondrelColors.violet))
        verify(Qt.colorEqual(tile.border.color, VondrelColors.ink))
        verify(Qt.colorEqual(findChild(picker, "audioSourceOverline").color, tile.color))
        backdrop.theme.scheme = VondrelTheme.Dark
        verify(Qt.colorEqual(tile.border.color, VondrelColors.nightDivider))
    }

    function test_anEmptyListKeepsSystemAudioAvailable() {
        const backdrop = makePicker({ devices: [], captureMode: "mic" })
        open(backdrop.picker)
        compare(microphoneRows(backdrop.picker).length, 0)
        verify(findChild(backdrop.picker, "noInputDevices").visible)
        verify(findChild(backdrop.picker, "orSeparator").visible)
        const system = findChild(backdrop.picker, "systemAudioRow")
        verify(system.visible)
        mouseClick(system)
        compare(backdrop.calls, ["mode systemAudio"])
    }

    function test_theNoteShowsOnlyWithoutASoundOutput_data() {
        return [{ tag: "available", available: true }, { tag: "missing", available: false }]
    }
    function test_theNoteShowsOnlyWithoutASoundOutput(data) {
        const backdrop = makePicker({ devices: twoDevices, systemAudioAvailable: data.available })
        open(backdrop.picker)
        const note = findChild(backdrop.picker, "systemAudioNote")
        compare(note.visible, !data.available)
        verify(!findChild(backdrop.picker, "noInputDevices").visible)
    }

    function test_theCompactFormIsTheLarger() {
        const regular = makePicker({ devices: twoDevices, isCompact: false }).picker
        const compact = makePicker({ devices: twoDevices, isCompact: true }).picker
        compare(findChild(compact, "audioSourceModeTile").width, 32)
        compare(findChild(regular, "audioSourceModeTile").width, 24)
        verify(compact.implicitHeight > regular.implicitHeight)
        verify(findChild(compact, "audioSourceOverline").font.pixelSize > findChild(regular, "audioSourceOverline").font.pixelSize
            || findChild(compact, "audioSourceOverline").font.pointSize > findChild(regular, "audioSourceOverline").font.pointSize)
        verify(compact.width <= 260)
    }

    // Without a host's own handling the choices land in the recording area.
    function test_choicesReachTheRecordingArea() {
        const backdrop = makePicker({ devices: twoDevices, appliesChoices: true })
        const picker = backdrop.picker
        const devices = AppState.recording.audioDevices
        const before = AppState.recording.captureMode
        open(picker)
        mouseClick(findChild(picker, "systemAudioRow"))
        compare(AppState.recording.captureMode, "systemAudio")
        compare(picker.captureMode, "systemAudio", "the area's value comes back")
        tryVerify(() => !picker.showPopover, 2000)
        open(picker)
        mouseClick(microphoneRows(picker)[1])
        compare(AppState.recording.captureMode, "mic")
        compare(devices.selectedDeviceID, 7)
        tryVerify(() => !picker.showPopover, 2000)
        open(picker)
        mouseClick(microphoneRows(picker)[1])
        compare(devices.selectedDeviceID, undefined, "the chosen row returns to the default input")
        compare(backdrop.calls, ["mode systemAudio", "mode mic", "device 7", "mode mic", "device null"])
        AppState.recording.captureMode = before
    }

    function test_galleryOpenInBothSchemesAndForms_data() {
        return [
            { tag: "compact-light", compact: true, scheme: VondrelTheme.Light },
            { tag: "compact-dark", compact: true, scheme: VondrelTheme.Dark },
            { tag: "regular-light", compact: false, scheme: VondrelTheme.Light },
            { tag: "regular-dark", compact: false, scheme: VondrelTheme.Dark },
        ]
    }
    function test_galleryOpenInBothSchemesAndForms(data) {
        const backdrop = makePicker({ devices: twoDevices.concat([{ id: 9, name: "Bluetooth Headset", isDefault: false,
            iconName: "headphones" }]), selectedDeviceID: 7, isCompact: data.compact, systemAudioAvailable: false })
        backdrop.theme.scheme = data.scheme
        backdrop.picker.x = (backdrop.width - backdrop.picker.width) / 2
        open(backdrop.picker)
        frames.rendered(backdrop)
        verify(gallery.save(backdrop, "audio-source-picker-" + data.tag))
    }
}
