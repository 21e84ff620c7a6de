import QtQuick
import QtQuick.Dialogs

// The folder panel: choose(title, acceptLabel, done) calls done with the
// chosen folder's URL, or with an empty URL when cancelled. Screens take a
// chooser as a property, so tests hand them one of their own.
QtObject {
    id: chooser

    property var pending: null

    function choose(title, acceptLabel, done) {
        pending = done
        dialog.title = title
        dialog.acceptLabel = acceptLabel
        dialog.open()
    }

    function answer(folder) {
        const done = chooser.pending
        chooser.pending = null
        if (done)
            done(folder)
    }

    property FolderDialog dialog: FolderDialog {
        onAccepted: chooser.answer(selectedFolder)
        onRejected: chooser.answer("")
    }
}
