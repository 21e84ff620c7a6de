/*
 * Checks how a meeting brief's plain text becomes titled sections and items, and how its age and
 * meeting count are worded. The section and item tests go through small helpers that flatten the
 * parser's results to comparable values, then run a table of inputs against expected lists. The
 * wording tests call their rule directly with plain numbers. A last test parses the same text
 * twice to look at the ids that the helpers leave out.
 */
#include "VondrelMac/Calendar/MeetingBriefRules.h"

#include <gtest/gtest.h>

using namespace vondrel;
using Type = MeetingBriefRules::SectionType;

namespace {

// Leaves out the ids of sections and items, which differ between two parses of the same text and
// would make every comparison fail.
struct Parsed {
    QString title;
    Type type;
    QStringList items;
    bool operator==(const Parsed&) const = default;
};

std::vector<Parsed> parsed(const QString& text)
{
    std::vector<Parsed> result;
    for (const auto& s : MeetingBriefRules::parseSections(text)) {
        QStringList items;
        for (const auto& item : s.items)
            items << item.text;
        result.push_back({s.title, s.type, items});
    }
    return result;
}

QStringList itemTexts(const QString& text)
{
    QStringList texts;
    for (const auto& item : MeetingBriefRules::parseItems(text))
        texts << item.text;
    return texts;
}

} // namespace

TEST(MeetingBriefRules, SectionsFollowTheHeadingsInTheText)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<Parsed> expected;
    };
    // A heading is found anywhere in the text, and what stands before the first one becomes an
    // Overview, or a Brief when there is no heading. "We said last time: ship it" is cut at the
    // heading into "We said" and "ship it". The same cut splits "**LAST TIME:**" into a "**" on
    // both sides. "SUGGESTED TALKING POINTS" comes out under the shorter title "Talking Points".
    const std::vector<Case> cases{
        {"all four in prompt order",
            "LAST TIME:\nWe met.\n\nOPEN THREADS:\n- Ana sends the deck\nKEY CONTEXT:\n* Budget is fixed\n"
            "SUGGESTED TALKING POINTS:\n1. Hiring",
            {{"Last Time", Type::lastTime, {"We met."}}, {"Open Threads", Type::openThreads, {"Ana sends the deck"}},
                {"Key Context", Type::keyContext, {"Budget is fixed"}}, {"Talking Points", Type::talkingPoints, {"Hiring"}}}},
        {"any case, text order", "open threads:\nA\nLast Time:\nB",
            {{"Open Threads", Type::openThreads, {"A"}}, {"Last Time", Type::lastTime, {"B"}}}},
        {"overview before the first heading", "Hello there\n\nKEY CONTEXT: inline first\nmore",
            {{"Overview", Type::other, {"Hello there"}}, {"Key Context", Type::keyContext, {"inline first", "more"}}}},
        {"no heading", "No previous meetings found with these attendees",
            {{"Brief", Type::other, {"No previous meetings found with these attendees"}}}},
        {"nothing at all", "  \n\n", {}},
        {"empty heading gives no section", "LAST TIME:\nOPEN THREADS:\nNo open items found.",
            {{"Open Threads", Type::openThreads, {"No open items found."}}}},
        {"heading inside a sentence", "We said last time: ship it",
            {{"Overview", Type::other, {"We said"}}, {"Last Time", Type::lastTime, {"ship it"}}}},
        {"second occurrence stays an item", "LAST TIME:\na\nLAST TIME:\nb",
            {{"Last Time", Type::lastTime, {"a", "LAST TIME:", "b"}}}},
        {"emphasis around a heading", "**LAST TIME:**\nx",
            {{"Overview", Type::other, {"**"}}, {"Last Time", Type::lastTime, {"**", "x"}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.text), c.expected) << c.name;
}

TEST(MeetingBriefRules, ItemsLoseBulletsAndNumbersOnly)
{
    struct Case {
        QString text;
        QStringList expected;
    };
    // A bullet needs a space after it, so "-no space" and a lone "-" stay whole. A number goes
    // when a full stop and a space follow it: "1.5 is" and "3) kept" fail that, while "-4. "
    // passes with its sign. Twenty nines don't count as a number and stay in the text.
    const std::vector<Case> cases{
        {"- a\n* b\n+ c", {"a", "b", "c"}},
        {"\u2022 dot\n-no space\n-", {"\u2022 dot", "-no space", "-"}},
        {"1. First\n2. Two. Parts. Here\n3) kept\n1.5 is a fraction\n-4. negative", {"First", "Two. Parts. Here", "3) kept",
                                                                                      "1.5 is a fraction", "negative"}},
        {"99999999999999999999. too big", {"99999999999999999999. too big"}},
        {"a\r\nb\n\n   \n\t  - indented\n  7. numbered\u2028c", {"a", "b", "indented", "numbered", "c"}},
        {"**bold** stays", {"**bold** stays"}},
        {"\u00a0- after a no-break space", {"after a no-break space"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(itemTexts(c.text), c.expected) << c.text.toStdString();
}

TEST(MeetingBriefRules, RelativeTimeHasNoUnitAboveHours)
{
    // Units are cut down, not rounded: 3599 seconds is 59 minutes, and 172800 / 3600 gives 48
    // hours rather than two days. A negative age, a time in the future, reads as "just now".
    const std::vector<std::pair<double, const char*>> cases{{59, "just now"}, {-120, "just now"}, {60, "1m ago"},
        {3599, "59m ago"}, {3600, "1h ago"}, {172800, "48h ago"}};
    const auto now = platform::Date{} + std::chrono::hours(1000);
    for (const auto& [age, text] : cases)
        EXPECT_EQ(MeetingBriefRules::relativeTime(now - std::chrono::seconds(static_cast<int64_t>(age)), now), text) << age;
}

TEST(MeetingBriefRules, PastMeetingsTextSaysWhatAFailedBriefFound)
{
    struct Case {
        int count;
        bool failed;
        const char* text;
    };
    // A failed brief changes the verb only when meetings were found; with a count of 0 both
    // outcomes share one text.
    const std::vector<Case> cases{{0, false, "No prior meetings found"}, {1, false, "Based on 1 previous meeting"},
        {3, false, "Based on 3 previous meetings"}, {1, true, "Found 1 previous meeting"},
        {2, true, "Found 2 previous meetings"}, {0, true, "No prior meetings found"}};
    for (const auto& c : cases)
        EXPECT_EQ(MeetingBriefRules::pastMeetingsText(c.count, c.failed), c.text) << c.count << " " << c.failed;
}

TEST(MeetingBriefRules, FreshIdsOnEveryParse)
{
    const auto first = MeetingBriefRules::parseSections("LAST TIME:\na");
    const auto second = MeetingBriefRules::parseSections("LAST TIME:\na");
    ASSERT_EQ(first.size(), 1u);
    // The texts are equal, so a difference can come only from the ids.
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_NE(first[0].items[0].id, second[0].items[0].id);
}
