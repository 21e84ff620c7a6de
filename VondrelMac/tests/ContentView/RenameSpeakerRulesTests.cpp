#include "VondrelMac/ContentView/RenameSpeakerRules.h"

#include <gtest/gtest.h>

using vondrel::RenameSpeakerRules;

TEST(RenameSpeakerRules, AGenericLabelStartsEmptyAnyOtherStartsAsItIs)
{
    struct Case {
        const char* label;
        const char* initial;
    };
    const Case cases[] = {
        {"Speaker 2", ""},
        {"SPEAKER 2", ""},
        {"sPeAkEr 12", ""},
        {"Speaker ", ""},
        // No space after the word: a name, not a numbered label.
        {"Speakers", "Speakers"},
        {"Speaker", "Speaker"},
        {"Speaker\t2", "Speaker\t2"},
        {" Speaker 2", " Speaker 2"},
        {"Ana", "Ana"},
        {"Ana Speaker 2", "Ana Speaker 2"},
        {"Zoë Müller", "Zoë Müller"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenameSpeakerRules::initialName(std::string_view(c.label)), c.initial) << c.label;
        EXPECT_EQ(RenameSpeakerRules::initialName(QString::fromUtf8(c.label)), QString::fromUtf8(c.initial)) << c.label;
    }
}
