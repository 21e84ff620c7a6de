import QtQuick
import QtTest
import VondrelCore

// The notes editor with styled Markdown and edited lines, in both schemes,
// saved into the build folder's gallery/ for a reviewer and read back.
TestCase {
    id: testCase
    name: "GalleryEditor"
    when: windowShown
    visible: true
    width: 1000
    height: 420

    function init() {
        failOnWarning(/.*/)
    }

    readonly property string sampleNotes: "# Weekly sync\n"
        + "## Decisions\n"
        + "- Ship on **March 14**, after the *security review*\n"
        + "- Pricing stays at ~~$12~~ $10 for the beta\n"
        + "12. Maya owns the `release-notes` draft\n"
        + "See [the plan](https://example.com/plan).\n"
        + "```\nlaunch --date 2024-03-14\n```\n"
        + "### Open\nWho is on point for QA?"

    Row {
        spacing: 0
        MarkdownEditorView {
            id: lightEditor
            width: 500
            height: 420
            text: testCase.sampleNotes
            font: VondrelFonts.serif(15, 1)
            isDark: false
        }
        MarkdownEditorView {
            id: darkEditor
            width: 500
            height: 420
            text: testCase.sampleNotes
            font: VondrelFonts.serif(15, 1)
            isDark: true
        }
    }

    Image {
        id: reader
        cache: false
        visible: false
    }

    GalleryShots {
        id: shots
        test: testCase
    }

    function test_editorInBothSchemes() {
        for (const editor of [lightEditor, darkEditor]) {
            // Lines 2 and 3 were changed since the notes were written.
            editor.editedLines = [2, 3]
            tryCompare(findChild(editor, "editedLineBars").bars, "length", 2)
        }
        frames.rendered(darkEditor)
        for (const [editor, scheme, background] of [[lightEditor, "light", VondrelColors.lightBackgroundAlt],
                                                    [darkEditor, "dark", VondrelColors.nightSurface]]) {
            const path = shots.save(editor, "editor-" + scheme)

            reader.source = ""
            reader.source = "file://" + path
            tryCompare(reader, "status", Image.Ready)
            reader.visible = true
            const image = grabImage(reader)
            reader.visible = false
            const bar = findChild(editor, "editedLineBars").bars[0]
            const corner = image.pixel(2, 2)
            const mark = image.pixel(bar.x + 1, bar.y + bar.height / 2)
            verify(Qt.colorEqual(corner, background), scheme + " background: " + corner)
            verify(Qt.colorEqual(mark, VondrelColors.lightAccent), scheme + " edited-line bar: " + mark)
        }
    }
}
