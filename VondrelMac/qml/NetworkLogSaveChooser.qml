import QtQuick
import QtQuick.Dialogs

// The save panel of the network log export: choose(proposedName, done) calls
// done with the chosen file's URL, or with an empty URL when cancelled.
// Tests hand the screen a chooser of their own.
QtObject {
    id: chooser

    property var pending: null

    function choose(proposedName, done) {
        pending = done
        dialog.selectedFile = proposedName
        dialog.open()
    }

    property FileDialog dialog: FileDialog {
        fileMode: FileDialog.SaveFile
        nameFilters: ["JSON (*.json)"]
        defaultSuffix: "json"
        onAccepted: { const done = chooser.pending; chooser.pending = null; if (done) done(selectedFile) }
        onRejected: { const done = chooser.pending; chooser.pending = null; if (done) done("") }
    }
}
