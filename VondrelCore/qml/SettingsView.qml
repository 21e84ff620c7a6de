pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VondrelCore

// A settings page for a host that owns the settings: it shows the values the
// host hands in and reports every use of a control through a signal. It
// changes nothing itself, not even the two pickers' selections: a pick is
// reported with the chosen raw value and shows once the host sets it.
// Colours from `theme`, fonts at scale 1.
Rectangle {
    id: screen

    property VondrelTheme theme: VondrelTheme {}

    property string userName
    property string userEmail
    property string iCloudStatus
    // Raw values of the option tables.
    property string transcriptionTier: "balanced"
    property string transcriptionLanguage: "auto"
    property string aiSummaryModel: "localFast"
    property string selectedLocalModelName
    property string recordingMode: "saveRecording"
    property string storagePath
    property bool recordingDisclosure: false
    property bool toneMatchingEnabled: false
    property bool hasAnthropicKey: false
    property bool hasOpenAIKey: false

    signal transcriptionLanguagePicked(string raw)
    signal recordingModePicked(string raw)
    signal signOut()
    signal changeStorage()
    signal toggleDisclosure(bool on)
    signal toggleToneMatching(bool on)
    signal setupAnthropicKey()
    signal setupOpenAIKey()
    signal exportAll()
    signal deleteAll()
    signal restartOnboarding()

    readonly property var tier: OnboardingOptions.transcriptionTier(screen.transcriptionTier)
    readonly property var summaryModel: OnboardingOptions.summaryModel(screen.aiSummaryModel)
    readonly property string separator: " \u00b7 "

    implicitWidth: 390
    implicitHeight: 844
    color: theme.background

    // The line along every row's bottom edge, the last row's too.
    component RowDivider: Rectangle {
        required property VondrelTheme theme
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: theme.hairline
    }

    // A heading over a rounded card that stacks its rows with no space
    // between them.
    component SectionCard: Column {
        id: section
        required property VondrelTheme theme
        required property string title
        default property alias rows: rowStack.data

        objectName: "section:" + title
        spacing: 0

        Text {
            objectName: "heading"
            leftPadding: 28
            rightPadding: 28
            bottomPadding: 8
            // JavaScript's upper-casing ignores the locale.
            text: section.title.toUpperCase()
            textFormat: Text.PlainText
            font: VondrelFonts.tracked(VondrelFonts.sans(11, Font.DemiBold, 1), 0.6)
            color: section.theme.textSecondary
        }

        Item {
            x: 28
            width: section.width - 56
            height: rowStack.implicitHeight

            Rectangle {
                objectName: "cardFace"
                anchors.fill: parent
                radius: 8
                color: section.theme.card
            }
            Column {
                id: rowStack
                width: parent.width
                spacing: 0
            }
            // The stroke sits on the edge and the card clips its outer
            // half, so half a point of it shows.
            Rectangle {
                objectName: "cardBorder"
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 0.5
                border.color: section.theme.hairline
            }
        }
    }

    // A label, its value on the right (one line, shortened in the middle)
    // and, when the row has an action title, a small button after it.
    component InfoRow: Item {
        id: infoRow
        required property VondrelTheme theme
        required property string label
        property string value
        property string actionTitle

        signal actionTriggered()

        objectName: "infoRow:" + label
        width: parent ? parent.width : implicitWidth
        implicitWidth: infoLine.implicitWidth + 28
        implicitHeight: infoLine.implicitHeight + 24

        RowLayout {
            id: infoLine
            x: 14
            y: 12
            width: parent.width - 28
            height: parent.height - 24

            Text {
                objectName: "label"
                Layout.minimumWidth: implicitWidth
                text: infoRow.label
                textFormat: Text.PlainText
                font: VondrelFonts.sans(13, Font.Normal, 1)
                color: infoRow.theme.text
            }
            Text {
                objectName: "value"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: infoRow.value
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideMiddle
                font: VondrelFonts.sans(13, Font.Normal, 1)
                color: infoRow.theme.textSecondary
            }
            AbstractButton {
                id: rowAction
                objectName: "action"
                visible: infoRow.actionTitle !== ""
                Layout.leftMargin: 8
                Layout.minimumWidth: implicitWidth
                text: infoRow.actionTitle
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                onClicked: infoRow.actionTriggered()
                contentItem: Text {
                    text: rowAction.text
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(12, Font.DemiBold, 1)
                    color: infoRow.theme.accent
                }
            }
        }
        RowDivider { theme: infoRow.theme }
    }

    component CaptionRow: Item {
        id: captionRow
        required property VondrelTheme theme
        required property string caption

        objectName: "captionRow"
        width: parent ? parent.width : implicitWidth
        implicitWidth: captionText.implicitWidth
        implicitHeight: captionText.implicitHeight

        Text {
            id: captionText
            objectName: "caption"
            width: parent.width
            leftPadding: 14
            rightPadding: 14
            topPadding: 8
            bottomPadding: 8
            wrapMode: Text.Wrap
            text: captionRow.caption
            textFormat: Text.PlainText
            font: VondrelFonts.sans(11.5, Font.Normal, 1)
            color: captionRow.theme.textSecondary
        }
        RowDivider { theme: captionRow.theme }
    }

    // A symbol, a label and a menu of options ({id, and the text under
    // `textRole`}) showing `selection`; a pick is reported, not kept.
    component PickerRow: Item {
        id: pickerRow
        required property VondrelTheme theme
        required property string icon
        required property string label
        required property var options
        required property string textRole
        property string selection

        signal picked(string raw)

        objectName: "pickerRow:" + label
        width: parent ? parent.width : implicitWidth
        implicitWidth: pickerLine.implicitWidth + 28
        implicitHeight: pickerLine.implicitHeight + 20

        RowLayout {
            id: pickerLine
            x: 14
            y: 10
            width: parent.width - 28
            height: parent.height - 20

            Item {
                Layout.preferredWidth: 18
                Layout.preferredHeight: 11
                SymbolIcon {
                    objectName: "icon"
                    anchors.centerIn: parent
                    width: 11
                    height: 11
                    name: pickerRow.icon
                    color: pickerRow.theme.accent
                }
            }
            Text {
                objectName: "label"
                text: pickerRow.label
                textFormat: Text.PlainText
                font: VondrelFonts.sans(13, Font.Normal, 1)
                color: pickerRow.theme.text
            }
            Item {
                Layout.fillWidth: true
            }
            ComboBox {
                id: picker
                objectName: "picker"
                model: pickerRow.options
                textRole: pickerRow.textRole
                valueRole: "id"
                currentIndex: pickerRow.indexOf(pickerRow.selection)
                font: VondrelFonts.sans(13, Font.Normal, 1)
                implicitWidth: contentItem.implicitWidth + indicator.width + 4
                onActivated: index => {
                    const raw = pickerRow.options[index].id
                    // The menu shows the host's selection until the host changes it.
                    currentIndex = Qt.binding(() => pickerRow.indexOf(pickerRow.selection))
                    pickerRow.picked(raw)
                }

                contentItem: Text {
                    rightPadding: 4
                    text: picker.displayText
                    textFormat: Text.PlainText
                    font: picker.font
                    color: pickerRow.theme.accent
                    verticalAlignment: Text.AlignVCenter
                }
                indicator: Text {
                    x: picker.width - width
                    y: (picker.height - height) / 2
                    text: "\u2195"
                    font: VondrelFonts.sans(11, Font.DemiBold, 1)
                    color: pickerRow.theme.accent
                }
                background: Item {
                    implicitHeight: 22
                }
                popup.background: Rectangle {
                    radius: 6
                    color: pickerRow.theme.card
                    border.width: 1
                    border.color: pickerRow.theme.hairline
                }
                delegate: ItemDelegate {
                    id: option
                    required property var modelData
                    required property int index
                    objectName: "option:" + option.modelData.id
                    width: ListView.view ? ListView.view.width : implicitWidth
                    highlighted: picker.highlightedIndex === option.index
                    contentItem: Text {
                        text: option.modelData[pickerRow.textRole]
                        textFormat: Text.PlainText
                        font: picker.font
                        color: pickerRow.theme.text
                    }
                    background: Rectangle {
                        color: option.highlighted ? pickerRow.theme.surfaceAlt : "transparent"
                    }
                }
            }
        }
        RowDivider { theme: pickerRow.theme }

        function indexOf(raw: string): int {
            for (let i = 0; i < options.length; ++i) {
                if (options[i].id === raw)
                    return i
            }
            return -1
        }
    }

    // A title and subtitle beside a switch that shows `isOn` as passed; a
    // flip is reported with the new state and the switch goes back to `isOn`.
    component ToggleRow: Item {
        id: toggleRow
        required property VondrelTheme theme
        required property string title
        required property string subtitle
        property bool isOn

        signal flipped(bool on)

        objectName: "toggleRow:" + title
        width: parent ? parent.width : implicitWidth
        implicitWidth: toggleLine.implicitWidth + 28
        implicitHeight: toggleLine.implicitHeight + 24

        RowLayout {
            id: toggleLine
            x: 14
            y: 12
            width: parent.width - 28
            height: parent.height - 24

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 2
                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: toggleRow.title
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(13, Font.Normal, 1)
                    color: toggleRow.theme.text
                }
                Text {
                    objectName: "subtitle"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: toggleRow.subtitle
                    textFormat: Text.PlainText
                    font: VondrelFonts.sans(11.5, Font.Normal, 1)
                    color: toggleRow.theme.textSecondary
                }
            }
            Switch {
                id: toggle
                objectName: "toggle"
                Layout.alignment: Qt.AlignTop
                checked: toggleRow.isOn
                padding: 0
                implicitWidth: indicator.implicitWidth
                implicitHeight: indicator.implicitHeight
                onToggled: {
                    const on = checked
                    checked = Qt.binding(() => toggleRow.isOn)
                    toggleRow.flipped(on)
                }
                indicator: Rectangle {
                    objectName: "track"
                    implicitWidth: 38
                    implicitHeight: 22
                    x: toggle.leftPadding
                    y: (toggle.height - height) / 2
                    radius: 11
                    color: toggle.checked ? toggleRow.theme.accent : toggleRow.theme.surfaceAlt
                    border.width: toggle.checked ? 0 : 1
                    border.color: toggleRow.theme.hairline
                    Rectangle {
                        x: toggle.checked ? parent.width - width - 2 : 2
                        y: 2
                        width: 18
                        height: 18
                        radius: 9
                        color: "white"
                    }
                }
                contentItem: Item {}
            }
        }
        RowDivider { theme: toggleRow.theme }
    }

    // A whole-row button with an accent title; the destructive ones look
    // the same.
    component ActionRow: AbstractButton {
        id: actionRow
        required property VondrelTheme theme

        objectName: "actionRow:" + text
        width: parent ? parent.width : implicitWidth
        leftPadding: 14
        rightPadding: 14
        topPadding: 12
        bottomPadding: 12
        implicitWidth: leftPadding + implicitContentWidth + rightPadding
        implicitHeight: topPadding + implicitContentHeight + bottomPadding

        contentItem: Text {
            text: actionRow.text
            textFormat: Text.PlainText
            font: VondrelFonts.sans(13, Font.Medium, 1)
            color: actionRow.theme.accent
        }
        background: Item {
            RowDivider { theme: actionRow.theme }
        }
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: page
            width: scroller.width
            spacing: 24
            bottomPadding: 40

            Text {
                objectName: "title"
                leftPadding: 28
                rightPadding: 28
                topPadding: 24
                text: qsTr("Settings")
                font: VondrelFonts.serifItalic(26, 1)
                color: screen.theme.text
            }

            SectionCard {
                theme: screen.theme
                title: "Account"
                width: page.width

                InfoRow { theme: screen.theme; label: "Name"; value: screen.userName }
                InfoRow { theme: screen.theme; label: "Email"; value: screen.userEmail }
                InfoRow { theme: screen.theme; label: "iCloud"; value: screen.iCloudStatus }
                ActionRow { theme: screen.theme; text: "Sign out"; onClicked: screen.signOut() }
            }

            SectionCard {
                theme: screen.theme
                title: "Transcription"
                width: page.width

                InfoRow {
                    theme: screen.theme
                    label: "Quality"
                    value: (screen.tier.label ?? "") + " (auto-detected)"
                }
                PickerRow {
                    theme: screen.theme
                    icon: "globe"
                    label: "Language"
                    options: OnboardingOptions.transcriptionLanguages()
                    textRole: "displayName"
                    selection: screen.transcriptionLanguage
                    onPicked: raw => screen.transcriptionLanguagePicked(raw)
                }
                CaptionRow {
                    theme: screen.theme
                    caption: OnboardingOptions.transcriptionCaption(screen.transcriptionTier, screen.transcriptionLanguage)
                }
            }

            SectionCard {
                theme: screen.theme
                title: "AI Summaries"
                width: page.width

                InfoRow {
                    theme: screen.theme
                    label: "Model"
                    value: screen.summaryModel.isLocal ? screen.selectedLocalModelName
                                                       : (screen.summaryModel.provider ?? "") + " " + (screen.summaryModel.displayName ?? "")
                }
                CaptionRow {
                    theme: screen.theme
                    caption: (screen.summaryModel.errorRateLabel ?? "") + screen.separator + (screen.summaryModel.speedLabel ?? "")
                }
                ToggleRow {
                    theme: screen.theme
                    title: "Tone matching for follow-up emails"
                    subtitle: "Reads your last 50 sent emails on-device to match your style."
                    isOn: screen.toneMatchingEnabled
                    onFlipped: on => screen.toggleToneMatching(on)
                }
            }

            SectionCard {
                theme: screen.theme
                title: "API Keys"
                width: page.width

                InfoRow {
                    theme: screen.theme
                    label: "Anthropic (Claude)"
                    value: screen.hasAnthropicKey ? "Configured" : "Not set"
                    actionTitle: screen.hasAnthropicKey ? "Change\u2026" : "Add key\u2026"
                    onActionTriggered: screen.setupAnthropicKey()
                }
                CaptionRow {
                    theme: screen.theme
                    caption: "Required for Claude Haiku, Sonnet, and Opus cloud models."
                }
                InfoRow {
                    theme: screen.theme
                    label: "OpenAI (ChatGPT)"
                    value: screen.hasOpenAIKey ? "Configured" : "Not set"
                    actionTitle: screen.hasOpenAIKey ? "Change\u2026" : "Add key\u2026"
                    onActionTriggered: screen.setupOpenAIKey()
                }
                CaptionRow {
                    theme: screen.theme
                    caption: "Required for GPT-4o and GPT-4o Mini cloud models."
                }
            }

            SectionCard {
                theme: screen.theme
                title: "Recording"
                width: page.width

                PickerRow {
                    theme: screen.theme
                    icon: "record.circle"
                    label: "Mode"
                    options: OnboardingOptions.recordingModes()
                    textRole: "title"
                    selection: screen.recordingMode
                    onPicked: raw => screen.recordingModePicked(raw)
                }
                CaptionRow {
                    theme: screen.theme
                    // Float WAV at 48 kHz comes to about 0.7 GB an hour mono, 1.4 GB stereo.
                    caption: screen.recordingMode === "transcribeOnly"
                             ? "Audio is deleted after transcription. Only text is kept."
                             : "Audio files are kept alongside transcripts (\u22481 GB/hr)."
                }
                ToggleRow {
                    theme: screen.theme
                    title: "Play \u201cthis call is being recorded\u201d notice"
                    subtitle: "Off by default. Required in some U.S. states (CA, FL, IL, MA, MD, MT, NV, NH, PA, WA)."
                    isOn: screen.recordingDisclosure
                    onFlipped: on => screen.toggleDisclosure(on)
                }
            }

            SectionCard {
                theme: screen.theme
                title: "Storage"
                width: page.width

                InfoRow {
                    theme: screen.theme
                    label: "Location"
                    value: screen.storagePath
                    actionTitle: "Change\u2026"
                    onActionTriggered: screen.changeStorage()
                }
            }

            SectionCard {
                theme: screen.theme
                title: "Data & Privacy"
                width: page.width

                ActionRow { theme: screen.theme; text: "Export all data\u2026"; onClicked: screen.exportAll() }
                ActionRow { theme: screen.theme; text: "Delete all data\u2026"; onClicked: screen.deleteAll() }
                ActionRow { theme: screen.theme; text: "Restart onboarding\u2026"; onClicked: screen.restartOnboarding() }
            }
        }
    }
}
