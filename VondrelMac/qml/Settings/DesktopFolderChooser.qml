import QtQuick
import VondrelMac

// The settings' folder panel: the desktop's open panel in a window of its
// own above the one that asked, not a panel drawn inside the main window
// where the settings sheet would cover it. choose(title, acceptLabel, done)
// calls done with the chosen folder's URL, or an empty URL when cancelled;
// the title explains the choice under the panel's list.
QtObject {
    function choose(title: string, acceptLabel: string, done) {
        done(AppState.settings.chooseFolder(qsTr("Choose a Folder"), title))
    }
}
