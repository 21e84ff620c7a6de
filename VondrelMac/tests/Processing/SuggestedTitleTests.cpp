#include "VondrelMac/Processing/SuggestedTitle.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(SuggestedTitle, CleansQuotesAndFullStopsAndRefusesEmptyOrLongAnswers)
{
    const std::string seventyNine(79, 'x');
    const std::string eighty(80, 'x');
    struct Case {
        std::string answer;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"  Budget review\n", "Budget review"},
        {"\u201CQ3 Planning\u201D", "Q3 Planning"},
        {"'Hiring sync'", "Hiring sync"},
        {"\u2018Roadmap\u2019", "Roadmap"},
        {"Weekly sync.", "Weekly sync"},
        {"\"\"Launch plan...\"", "Launch plan"},
        // Quotes go before full stops: a closing mark before the stop stays.
        {"\u201CRetro\u201D.", "Retro\u201D"},
        // Each set is trimmed once, in order: stops inside spaces stay.
        {"\" . Kickoff . \"", ". Kickoff ."},
        {"Mr. Smith's visit", "Mr. Smith's visit"},
        {"  \"  \"  ", std::nullopt},
        {"...", std::nullopt},
        {"", std::nullopt},
        {seventyNine, seventyNine},
        {eighty, std::nullopt},
        {"\"" + eighty + ".\"", std::nullopt},
        // Characters, not bytes.
        {std::string(30, 'x') + "\u00E9\u00E9\u00E9\u00E9\u00E9", std::string(30, 'x') + "\u00E9\u00E9\u00E9\u00E9\u00E9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SuggestedTitle::cleaned(c.answer), c.expected) << c.answer;
}
