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

TEST(RenameSpeakerRules, TheSheetOffersTheLearnedNamesHoldingWhatIsTyped)
{
    using Learned = RenameSpeakerRules::Learned;
    const std::vector<Learned> learned{{"Mark Obi", 2}, {"Ana Ruiz", 5}, {"Joanna Marx", 9}, {"Anatol Berg", 1},
        {"Zoë Müller", 3}, {"Bo", 4}, {"Cy", 6}, {"", 7}};
    struct Case {
        const char* typed;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        // Nothing typed: the most used, five at most; a nameless entry never.
        {"", {"Joanna Marx", "Cy", "Ana Ruiz", "Bo", "Zoë Müller"}},
        // Names starting with the text come before those that only hold it.
        {"an", {"Ana Ruiz", "Anatol Berg", "Joanna Marx"}},
        {"  AN\t", {"Ana Ruiz", "Anatol Berg", "Joanna Marx"}},
        {"mar", {"Mark Obi", "Joanna Marx"}},
        {"ZOË", {"Zoë Müller"}},
        // The name typed out in full is not offered again.
        {"ana ruiz", {}},
        {"Dana", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenameSpeakerRules::suggestions(learned, c.typed), c.offered) << c.typed;
}
