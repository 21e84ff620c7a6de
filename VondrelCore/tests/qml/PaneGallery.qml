import QtQuick
import VondrelCore

// Both panes with sample data, in the light theme above and the dark one
// below: a chat with an answer coming, an empty chat, and a transcript.
Column {
    id: gallery

    readonly property var sampleMessages: [
        { id: "6F1A0C9E-0001-4C2B-9E51-2B9C1D7A0001", role: "user",
          text: "What did we decide about the launch date?" },
        { id: "6F1A0C9E-0002-4C2B-9E51-2B9C1D7A0002", role: "assistant",
          text: "The team agreed to **ship on March 14**, after the *security review*.\n\n"
              + "- Maya owns the `release-notes` draft\n"
              + "- Pricing stays at ~~$12~~ $10 for the beta\n\n"
              + "# Risks stay literal\nSee [the plan](https://example.com/plan).",
          citations: [{ recordingID: "A1", title: "Weekly sync", date: 0, tag: "src-1" }] },
        { id: "6F1A0C9E-0003-4C2B-9E51-2B9C1D7A0003", role: "user",
          text: "Who is on point for **QA**?" }
    ]

    readonly property var sampleTurns: [
        { id: "T1", speakerLabel: "Speaker 1", speakerLocalID: 0, timestamp: "00:04", startSec: 4.2,
          text: "Let's start with the launch. Are we still on track for the fourteenth?", isLive: false },
        { id: "T2", speakerLabel: "Speaker 2", speakerLocalID: 1, timestamp: "00:11", startSec: 11.0,
          text: "Yes, as long as the security review closes this week.", isLive: false },
        { id: "T3", speakerLabel: "Speaker 3", speakerLocalID: 2, timestamp: "00:19", startSec: 19.5,
          text: "I can take the release notes. I'll have a draft by Friday.", isLive: false },
        { id: "T4", speakerLabel: "Speaker 4", speakerLocalID: 3, timestamp: "00:26", startSec: 26.0,
          text: "Pricing for the beta: ten dollars, not twelve.", isLive: false },
        { id: "T5", speakerLabel: "Speaker 5", speakerLocalID: 4, timestamp: "00:33", startSec: 33.1,
          text: "Agreed. Who's on point for QA?", isLive: false },
        { id: "T6", speakerLabel: "Speaker 2", speakerLocalID: 1, timestamp: "00:38", startSec: 38.4,
          text: "I think that's me, still checking…", isLive: true }
    ]

    readonly property var sampleConfidence: ({ "2": 0.42, "4": 0.5 })

    component ThemeRow: Row {
        id: themeRow
        property alias theme: rowTheme
        property alias chat: chat
        property alias emptyChat: emptyChat
        property alias transcript: transcript
        // The chat draws no background: pictures take the cell behind it.
        property alias chatCell: chatCell
        property alias emptyChatCell: emptyChatCell

        VondrelTheme { id: rowTheme }

        Rectangle {
            id: chatCell
            width: 420
            height: 600
            color: rowTheme.background
            ChatPane {
                id: chat
                anchors.fill: parent
                theme: rowTheme
                messages: gallery.sampleMessages
                inputText: "And the pricing page?"
                isTyping: true
            }
        }
        Rectangle {
            id: emptyChatCell
            width: 360
            height: 600
            color: rowTheme.background
            ChatPane {
                id: emptyChat
                anchors.fill: parent
                theme: rowTheme
            }
        }
        TranscriptPane {
            id: transcript
            width: 580
            height: 600
            theme: rowTheme
            turns: gallery.sampleTurns
            isLive: true
            speakerConfidence: gallery.sampleConfidence
            audioControls: ({ isPlaying: false, durationLabel: "32:05",
                              audioFileName: "Weekly sync 2024-03-07.wav",
                              onPlayPause: function () {}, onExport: function () {} })
            turnTapHandler: function (turn) {}
            speakerTapHandler: function (turn) {}
        }
    }

    property alias light: lightRow
    property alias dark: darkRow

    ThemeRow {
        id: lightRow
        theme.scheme: VondrelTheme.Light
    }
    ThemeRow {
        id: darkRow
        theme.scheme: VondrelTheme.Dark
    }
}
