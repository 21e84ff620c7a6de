import QtQuick
import VondrelCore
import VondrelMac

// One of the notes editors: shows what the library holds and hands each edit
// to `edited`. A stored text the editor already shows is never set back, so
// the caret, the selection and the undo history survive the round trip of
// an edit through the library.
MarkdownEditorView {
    id: notesEditor

    required property VondrelTheme theme
    // The text as the library holds it.
    required property string storedText

    // Each change the user makes, to be stored.
    signal edited(string text)

    font: MeetingPageRules.notesEditorFont()
    isDark: theme.isDark

    Component.onCompleted: text = storedText
    onStoredTextChanged: {
        if (storedText !== text)
            text = storedText
    }
    onTextChanged: {
        if (text !== storedText)
            edited(text)
    }

    Text {
        objectName: "placeholder"
        visible: notesEditor.text === "" && notesEditor.placeholder !== ""
        x: 12
        y: 12
        width: parent.width - 24
        text: notesEditor.placeholder
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: notesEditor.font
        color: notesEditor.theme.textTertiary
    }
}
