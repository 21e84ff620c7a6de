import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VondrelCore

// The editor of a meeting's notes: plain Markdown source, styled in place as
// the user types (MarkdownHighlighter), with an accent bar beside the lines
// the caller marks as edited. Ctrl+B, Ctrl+I and Ctrl+K wrap the selection in
// "**", "*" and "`".
//
// The editor writes `text` as the user types (a host that binds it listens
// to textChanged); a `text` set from outside replaces the notes, keeping the
// selection inside the new text. The whole document is restyled 0.1 s after
// the last edit, and at once when the text, font, scheme or edited lines
// change from outside.
Rectangle {
    id: editor

    property string text: ""
    // The base font of all text; the meeting page passes the notes defaults.
    property font font: VondrelFonts.body
    // Kept for the caller; the text colour follows the scheme.
    property color textColor: VondrelColors.lightText
    property bool isEditable: true
    // Zero-based numbers of the lines (split at line feeds) to mark as edited.
    property list<int> editedLines: []
    // Kept for the caller; not drawn.
    property string placeholder: ""
    property bool isDark: false

    readonly property int restyleCount: highlighter.restyleCount

    color: isDark ? VondrelColors.nightSurface : VondrelColors.lightBackgroundAlt

    // Whether a key is one of the wrap shortcuts: Control (Alt allowed) with
    // B, I or K, never with Shift.
    function wrapMarker(event): string {
        if (!(event.modifiers & Qt.ControlModifier) || (event.modifiers & Qt.ShiftModifier))
            return ""
        switch (event.key) {
        case Qt.Key_B: return "**"
        case Qt.Key_I: return "*"
        case Qt.Key_K: return "`"
        }
        return ""
    }

    // Wraps the selection in `marker` as one undo step. With a selection the
    // wrapped text stays selected, markers included; without one the caret
    // sits between the two markers.
    function wrapSelection(marker: string) {
        if (field.readOnly)
            return
        const start = field.selectionStart
        const end = field.selectionEnd
        MarkdownEditing.wrap(field.textDocument, start, end, marker)
        if (end > start)
            field.select(start, end + 2 * marker.length)
        else
            field.cursorPosition = start + marker.length
    }

    onTextChanged: {
        if (text === field.text)
            return
        const length = text.length
        const start = Math.min(field.selectionStart, length)
        const end = start + Math.min(field.selectionEnd - field.selectionStart, length - start)
        field.text = text
        field.select(start, end)
        highlighter.restyle()
    }
    onFontChanged: restyleNow.restart()
    onIsDarkChanged: restyleNow.restart()
    onEditedLinesChanged: restyleNow.restart()

    MarkdownHighlighter {
        id: highlighter
        objectName: "highlighter"
        textDocument: field.textDocument
        font: editor.font
        textColor: editor.isDark ? VondrelColors.nightInk : VondrelColors.lightText
        mutedColor: editor.isDark ? VondrelColors.nightInkMuted : VondrelColors.lightTextTertiary
        codeBackground: editor.isDark ? VondrelColors.nightCard : VondrelColors.lightSurface
        accentColor: VondrelColors.lightAccent
        editedLines: editor.editedLines
    }

    Timer {
        id: restyleTimer
        objectName: "restyleTimer"
        interval: 100
        onTriggered: highlighter.restyle()
    }
    // Several style properties change together (a scheme switch changes
    // three colours): their bindings settle first, then one restyle runs.
    Timer {
        id: restyleNow
        objectName: "restyleNow"
        interval: 0
        onTriggered: highlighter.restyle()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
        ScrollBar.horizontal: null

        T.TextArea.flickable: T.TextArea {
            id: field
            objectName: "notesField"
            padding: 12
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            readOnly: !editor.isEditable
            selectByMouse: true
            selectByKeyboard: true
            font: editor.font
            color: highlighter.textColor
            selectionColor: VondrelColors.withOpacity(VondrelColors.lightAccent, 0.3)
            selectedTextColor: highlighter.textColor
            background: null
            Component.onCompleted: {
                text = editor.text
                highlighter.restyle()
            }

            // Every edit reaches `text`; a restyle, which leaves the text as it
            // is, reaches nothing.
            onTextChanged: {
                if (text === editor.text)
                    return
                editor.text = text
                restyleTimer.restart()
            }

            // The wrap keys are the editor's while it has focus, so the
            // window's shortcuts on the same keys wait outside it.
            Keys.onShortcutOverride: event => event.accepted = editor.wrapMarker(event) !== ""
            Keys.onPressed: event => {
                const marker = editor.wrapMarker(event)
                if (marker === "")
                    return
                editor.wrapSelection(marker)
                event.accepted = true
            }

            // The caret in the accent colour, blinking while it stands still.
            // The delegate reaches the field by id, which this Qt's lint
            // cannot follow into a component.
            // qmllint disable unqualified
            cursorDelegate: Rectangle {
                id: caret
                width: 2
                color: VondrelColors.lightAccent
                visible: field.activeFocus && !field.readOnly && field.selectionStart === field.selectionEnd
                opacity: blink.shown ? 1 : 0
                Timer {
                    id: blink
                    property bool shown: true
                    running: caret.visible
                    repeat: true
                    interval: 500
                    onTriggered: shown = !shown
                    onRunningChanged: shown = true
                }
                Connections {
                    target: field
                    function onCursorPositionChanged() {
                        blink.shown = true
                        blink.restart()
                    }
                }
            }
            // qmllint enable unqualified

            EditedLineBars {
                objectName: "editedLineBars"
                anchors.fill: parent
                highlighter: highlighter
                textOrigin: Qt.point(field.leftPadding, field.topPadding)
                color: VondrelColors.lightAccent
            }
        }
    }
}
