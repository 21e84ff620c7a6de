import QtQuick
import QtTest
import VondrelCore

TestCase {
    id: testCase
    name: "MarkdownEditorView"
    when: windowShown
    visible: true
    width: 420
    height: 320

    function init() {
        failOnWarning(/.*/)
    }

    Component {
        id: editorComponent
        MarkdownEditorView {
            width: 400
            height: 240
            font: VondrelFonts.sans(15, Font.Normal, 1)
        }
    }

    // Stands for the window's menu shortcuts on the same keys.
    Shortcut {
        id: importShortcut
        sequence: "Ctrl+I"
        context: Qt.ApplicationShortcut
    }
    Shortcut {
        id: paletteShortcut
        sequence: "Ctrl+K"
        context: Qt.ApplicationShortcut
    }
    SignalSpy {
        id: importSpy
        target: importShortcut
        signalName: "activated"
    }
    SignalSpy {
        id: paletteSpy
        target: paletteShortcut
        signalName: "activated"
    }
    Item {
        id: elsewhere
        width: 10
        height: 10
    }

    function makeEditor(properties) {
        const editor = createTemporaryObject(editorComponent, testCase, properties)
        verify(editor)
        const field = findChild(editor, "notesField")
        verify(field)
        field.forceActiveFocus()
        return { editor: editor, field: field }
    }

    // Channels within 2 of 255 of each other.
    function near(a, b) {
        return Math.abs(a.r - b.r) < 0.01 && Math.abs(a.g - b.g) < 0.01 && Math.abs(a.b - b.b) < 0.01
    }

    // Whether any pixel of the rectangle has the colour.
    function shows(image, color, x0, y0, x1, y1) {
        for (let y = y0; y < y1; ++y)
            for (let x = x0; x < x1; ++x)
                if (near(image.pixel(x, y), color))
                    return true
        return false
    }

    function test_wrapsTheSelection_data() {
        return [
            { tag: "bold around a word", key: Qt.Key_B, text: "a word b", select: [2, 6], wrapped: "a **word** b", selection: [2, 10] },
            { tag: "bold with nothing selected", key: Qt.Key_B, text: "ab", select: [1, 1], wrapped: "a****b", selection: [3, 3] },
            { tag: "italic", key: Qt.Key_I, text: "word", select: [0, 4], wrapped: "*word*", selection: [0, 6] },
            { tag: "italic with nothing selected", key: Qt.Key_I, text: "", select: [0, 0], wrapped: "**", selection: [1, 1] },
            { tag: "code", key: Qt.Key_K, text: "x word", select: [2, 6], wrapped: "x `word`", selection: [2, 8] },
            { tag: "across lines", key: Qt.Key_B, text: "a\nb", select: [0, 3], wrapped: "**a\nb**", selection: [0, 7] },
        ]
    }

    function test_wrapsTheSelection(data) {
        const { editor, field } = makeEditor({ text: data.text })
        field.select(data.select[0], data.select[1])
        keyClick(data.key, Qt.ControlModifier)
        compare(field.text, data.wrapped)
        compare(editor.text, data.wrapped, "the edit reaches the text binding")
        compare([field.selectionStart, field.selectionEnd], data.selection)
        field.undo()
        compare(field.text, data.text, "one undo takes the wrap back")
        compare(editor.text, data.text)
    }

    function test_controlShiftIsNotAWrap() {
        const { editor, field } = makeEditor({ text: "word" })
        field.select(0, 4)
        keyClick(Qt.Key_B, Qt.ControlModifier | Qt.ShiftModifier)
        compare(field.text, "word")
        compare(editor.text, "word")
    }

    function test_readOnlySelectsButNeverChanges() {
        const { editor, field } = makeEditor({ text: "fixed words", isEditable: false })
        keySequence(StandardKey.SelectAll)
        compare(field.selectedText, "fixed words")
        for (const key of [Qt.Key_B, Qt.Key_I, Qt.Key_K])
            keyClick(key, Qt.ControlModifier)
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Backspace)
        compare(field.text, "fixed words")
        compare(editor.text, "fixed words")
    }

    function test_outsideTextKeepsTheSelectionInside() {
        const { editor, field } = makeEditor({ text: "hello wide world" })
        field.select(6, 16)
        editor.text = "hi there"
        compare(field.text, "hi there")
        compare([field.selectionStart, field.selectionEnd], [6, 8])
        editor.text = "hi"
        compare([field.selectionStart, field.selectionEnd], [2, 2])
        editor.text = ""
        compare([field.selectionStart, field.selectionEnd], [0, 0])
    }

    function test_typingKeepsEveryCharacterAndRestylesOnce() {
        const { editor, field } = makeEditor({ text: "# Notes\n" })
        field.cursorPosition = field.length
        // The restyles of setting up come first.
        frames.rendered(editor)
        const before = editor.restyleCount
        const typed = "quick **bold** words"
        for (const character of typed)
            keyClick(character)
        compare(field.text, "# Notes\n" + typed)
        compare(editor.text, field.text)
        compare(field.cursorPosition, field.length, "typing never moves the caret back")
        tryCompare(editor, "restyleCount", before + 1)
        // Nothing more is on its way: neither restyle is pending.
        verify(!findChild(editor, "restyleTimer").running && !findChild(editor, "restyleNow").running)
        compare(editor.restyleCount, before + 1, "one restyle after the burst")
    }

    function test_schemeSwitchRecolours() {
        const { editor, field } = makeEditor({ text: "# Title here\nbody" })
        const heading = field.positionToRectangle(2)
        let image = grabImage(editor)
        verify(near(image.pixel(2, 2), VondrelColors.lightBackgroundAlt))
        verify(shows(image, VondrelColors.lightText, heading.x, heading.y, heading.x + 80, heading.y + heading.height),
            "the heading is drawn in ink")
        editor.isDark = true
        tryVerify(() => {
            image = grabImage(editor)
            return near(image.pixel(2, 2), VondrelColors.nightSurface)
                && shows(image, VondrelColors.nightInk, heading.x, heading.y, heading.x + 80, heading.y + heading.height)
        }, 2000, "dark background and night ink")
        verify(!shows(image, VondrelColors.lightText, heading.x, heading.y, heading.x + 80, heading.y + heading.height))
    }

    function test_barsBesideTheEditedLinesOnly() {
        const { editor, field } = makeEditor({ text: "first line\nsecond line\nthird line" })
        editor.editedLines = [0, 2]
        const bars = findChild(editor, "editedLineBars")
        tryCompare(bars.bars, "length", 2)
        const lines = [field.positionToRectangle(0), field.positionToRectangle(11), field.positionToRectangle(23)]
        const image = grabImage(editor)
        for (const [index, marked] of [[0, true], [1, false], [2, true]]) {
            const middle = lines[index].y + lines[index].height / 2
            compare(near(image.pixel(field.leftPadding - 3, middle), VondrelColors.lightAccent), marked, "bar beside line " + index)
            verify(near(image.pixel(field.leftPadding - 6, middle), VondrelColors.lightBackgroundAlt), "bar 2 points wide")
            compare(lines[index].x, lines[1].x, "the text of line " + index + " starts where the others do")
        }
        editor.editedLines = []
        tryCompare(bars.bars, "length", 0)
    }

    function test_wrapKeysStayInsideTheEditor() {
        const { editor, field } = makeEditor({ text: "word" })
        importSpy.clear()
        paletteSpy.clear()
        field.selectAll()
        keyClick(Qt.Key_K, Qt.ControlModifier)
        keyClick(Qt.Key_I, Qt.ControlModifier)
        compare(importSpy.count, 0)
        compare(paletteSpy.count, 0)
        compare(field.text, "*`word`*")

        elsewhere.forceActiveFocus()
        keyClick(Qt.Key_K, Qt.ControlModifier)
        keyClick(Qt.Key_I, Qt.ControlModifier)
        compare(importSpy.count, 1)
        compare(paletteSpy.count, 1)
        compare(editor.text, "*`word`*")
    }
}
