/*
 * Checks the texts and colours of a recording card: the word and shadow colour that follow from
 * its source, and the status line that follows from the work in progress. The rules are static and
 * work on strings and a map keyed by recording id, so no recording or window is needed.
 */
#include "VondrelMac/ContentView/RecordingCardRules.h"

#include "VondrelCore/Theme/VondrelColors.h"

#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

using vondrel::RecordingCardRules;
using vondrel::VondrelColors;

TEST(RecordingCardRules, TheSourceGivesTheWordAndTheShadow)
{
    struct Case {
        const char* source;
        const char* word;
        QColor shadow;
    };
    // Only "macSystem" is worded as a call; even "iosPhoneCall" reads "memo". The word and the
    // colour fall back separately: an unknown source gets the word "memo" but shares its shadow
    // with "macSystem".
    const Case cases[] = {
        {"macSystem", "call", VondrelColors::tomato()},
        {"iosMic", "memo", VondrelColors::violet()},
        {"iosPhoneCall", "memo", VondrelColors::mint()},
        {"upload", "memo", VondrelColors::mustard()},
        // Raw values are matched exactly; anything else is the default source's colour.
        {"MacSystem", "memo", VondrelColors::tomato()},
        {"", "memo", VondrelColors::tomato()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingCardRules::sourceWord(c.source), c.word) << c.source;
        EXPECT_EQ(RecordingCardRules::shadowColor(c.source), c.shadow) << c.source;
    }
}

TEST(RecordingCardRules, TheStatusLineSaysWhatIsDoneWithThisRecording)
{
    const QString card = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const QString other = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
    const QString transcribing = QStringLiteral("Transcribing\u2026");
    const QString summarising = QStringLiteral("Generating summary\u2026");
    struct Case {
        const char* name;
        // The recordings being transcribed.
        QStringList transcribingIDs;
        QString summarizingID;
        QString text;
    };
    // Transcription is looked up by this card's id and comes before the summary. With another
    // recording in the map and this card's id as the summarised one, the summary text is still
    // shown.
    const Case cases[] = {
        {"nothing runs", {}, "", ""},
        {"this one is transcribed", {card}, "", transcribing},
        {"transcribing beats the summary", {card}, card, transcribing},
        {"another one is transcribed", {other}, "", ""},
        {"this one and another are transcribed", {other, card}, "", transcribing},
        {"this one is summarised", {}, card, summarising},
        {"another one is summarised", {}, other, ""},
        {"another transcribed, this one summarised", {other}, card, summarising},
    };
    for (const auto& c : cases) {
        // The map's values are a different progress text from the one expected, which shows that
        // only the presence of the card's id as a key decides the status line.
        QVariantMap transcriptions;
        for (const auto& id : c.transcribingIDs)
            transcriptions.insert(id, QStringLiteral("Identifying speakers\u2026"));
        EXPECT_EQ(RecordingCardRules::statusText(card, transcriptions, c.summarizingID), c.text) << c.name;
    }
    // A row without an id is never the one meant.
    EXPECT_EQ(RecordingCardRules::statusText("", {{"", transcribing}}, ""), QString());
}
