import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VondrelCore
import VondrelMac

// The header row's content: where the user is and what is running on the
// leading side (Back and the meeting's title while a page is open, and the
// running recording but on its own page), the controls always at hand on
// the trailing side.
// The host pads it and gives it its 28 points of height; it has no compact
// form.
Item {
    id: header

    required property MainWindowState windowState
    required property VondrelTheme theme

    readonly property real zoom: windowState.zoomLevel
    readonly property bool pageOpen: windowState.detailRecordingID !== ""
    readonly property string liveRecordingID: AppState.recording.liveRecordingID
    // The running recording shows on every page but its own, which has the
    // live card; it leads to that page while the library lists it.
    readonly property bool showsCapsule: AppState.recording.isRecording
        && !(pageOpen && windowState.detailRecordingID === liveRecordingID)
    readonly property bool capsuleLeads: liveRecordingID !== "" && libraryRevision >= 0
        && AppState.library.hasRecording(liveRecordingID)
    // The open page's title while the library lists it; undefined otherwise.
    readonly property var pageTitle: pageOpen && libraryRevision >= 0
        ? AppState.library.recordingTitle(windowState.detailRecordingID) : undefined
    // The title joins Back once the page's own title has scrolled away.
    readonly property bool showsBreadcrumb: pageOpen && windowState.detailTitleHidden && pageTitle !== undefined
    property int libraryRevision: 0

    implicitHeight: 28
    // Chips taller than the bar (the audio source's two lines) reach past
    // its lower edge; what is laid out under the bar starts below them.
    readonly property real drawnBottom: Math.max(height, row.y + row.childrenRect.y + row.childrenRect.height)
    implicitWidth: row.implicitWidth

    ShortcutTable {
        id: keys
    }

    Connections {
        target: AppState.library
        function onAllRecordingsChanged() { ++header.libraryRevision }
    }

    function openCommandPalette() {
        windowState.showCommandPalette = true
    }

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 12

        Row {
            id: pageLeading
            objectName: "headerPageLeading"
            visible: header.pageOpen
            spacing: 10
            Layout.alignment: Qt.AlignVCenter
            Layout.maximumWidth: header.width * 0.6
            clip: true

            BackButton {
                id: headerBackButton
                objectName: "headerBackButton"
                anchors.verticalCenter: parent.verticalCenter
                theme: header.theme
                zoom: header.zoom
                onClicked: header.windowState.returnHome()
            }
            Row {
                objectName: "headerBreadcrumb"
                anchors.verticalCenter: parent.verticalCenter
                opacity: header.showsBreadcrumb ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                }

                Text {
                    id: breadcrumbSeparator
                    anchors.baseline: breadcrumbTitle.baseline
                    text: "  ·  "
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(11, Font.Normal, header.zoom)
                    color: header.theme.textTertiary
                }
                Text {
                    id: breadcrumbTitle
                    objectName: "breadcrumbTitle"
                    text: header.pageTitle !== undefined ? header.pageTitle : ""
                    textFormat: Text.PlainText
                    // A width of its own so a long title ends in an ellipsis
                    // and not where the row's clip cuts a letter.
                    width: Math.max(0, Math.min(implicitWidth,
                        header.width * 0.6 - headerBackButton.width - pageLeading.spacing - breadcrumbSeparator.implicitWidth))
                    elide: Text.ElideRight
                    font: VondrelFonts.serifItalic(14, header.zoom)
                    color: header.theme.text
                }
            }
        }

        RecordingStatusCapsule {
            objectName: "recordingStatusCapsule"
            visible: header.showsCapsule
            enabled: header.capsuleLeads
            Layout.alignment: Qt.AlignVCenter
            theme: header.theme
            zoom: header.zoom
            onClicked: header.windowState.detailRecordingID = header.liveRecordingID
        }

        Item {
            Layout.fillWidth: true
        }

        OfflineModeChip {
            objectName: "offlineModeChip"
            visible: AppState.settings.isOfflineMode
            Layout.alignment: Qt.AlignVCenter
            theme: header.theme
            zoom: header.zoom
        }

        // Its choices go straight to the recording area.
        AudioSourcePicker {
            objectName: "headerAudioSourcePicker"
            visible: !header.pageOpen
            Layout.alignment: Qt.AlignVCenter
            theme: header.theme
            isCompact: false
        }

        T.AbstractButton {
            id: searchButton
            objectName: "headerSearchButton"
            visible: !header.pageOpen
            enabled: MenuCommands.revision >= 0 && MenuCommands.isEnabled("commandPalette")
            Layout.alignment: Qt.AlignVCenter
            // At least 140 wide, wider when the name and its key need it.
            implicitWidth: Math.max(140, implicitContentWidth)
            implicitHeight: implicitContentHeight + 10
            focusPolicy: Qt.StrongFocus
            // Named as what it opens, by the shortcuts card's name for it.
            text: keys.labelFor("commandPalette")
            Accessible.role: Accessible.Button
            Accessible.name: text
            // What it opens, named and keyed as the shortcuts card does.
            PlainToolTip {
                objectName: "headerSearchTip"
                text: keys.labelFor("commandPalette") + " (" + keys.keyTextFor("commandPalette") + ")"
                visible: searchButton.hovered
                delay: 600
            }
            onClicked: header.openCommandPalette()

            background: Rectangle {
                radius: 7
                color: header.theme.card
                border.width: 1
                border.color: header.theme.hairline
            }
            contentItem: RowLayout {
                spacing: 5
                opacity: searchButton.enabled ? 1 : 0.5

                SymbolIcon {
                    Layout.leftMargin: 10
                    Layout.preferredWidth: 11
                    Layout.preferredHeight: 11
                    name: "magnifyingglass"
                    color: header.theme.textTertiary
                }
                Text {
                    objectName: "searchLabel"
                    text: searchButton.text
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(11)
                    color: header.theme.textTertiary
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "searchShortcutHint"
                    Layout.rightMargin: 10
                    text: keys.keyTextFor("commandPalette")
                    textFormat: Text.PlainText
                    font: VondrelFonts.mono(10)
                    color: header.theme.textTertiary
                }
            }
            VondrelFocusRing {
                cornerRadius: 7
            }
        }

        HeaderMenuButton {
            objectName: "headerMenuButton"
            visible: !header.pageOpen
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: "More"
            theme: header.theme
            menu: HeaderMoreMenu {
                objectName: "headerMoreMenu"
                theme: header.theme
            }
        }

        HeaderMenuButton {
            objectName: "recordingActionsButton"
            visible: header.pageOpen
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: "Recording actions"
            theme: header.theme
            menu: RecordingActionsMenu {
                objectName: "recordingActionsMenu"
                theme: header.theme
                windowState: header.windowState
            }
        }
    }
}
