import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The About panel: fixed name, version and credits.
Dialog {
    id: dialog
    objectName: "aboutDialog"
    modal: true
    standardButtons: Dialog.Close

    readonly property string applicationName: "Vondrel"
    // The program's version, which it sets from the build's.
    readonly property string applicationVersion: Qt.application.version
    readonly property string version: "1"
    readonly property string credits: "Meeting notes, perfected.\nLocal-first transcription with AI-powered summaries."

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: dialog.applicationName
            font.bold: true
            font.pixelSize: 18
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "Version " + dialog.applicationVersion + " (" + dialog.version + ")"
        }
        Label {
            objectName: "credits"
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: dialog.credits
            font.pointSize: 11
            opacity: 0.7
        }
    }
}
