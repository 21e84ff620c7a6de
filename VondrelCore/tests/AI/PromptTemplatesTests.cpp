#include "VondrelCore/AI/PromptTemplates.h"

#include <gtest/gtest.h>

#include <set>

using namespace vondrel;
namespace templates = vondrel::PromptTemplates;

namespace {

// The KEYs of the placeholders in a text.
std::set<std::string> placeholders(std::string_view text)
{
    std::set<std::string> keys;
    for (size_t open = text.find("{{"); open != std::string_view::npos; open = text.find("{{", open + 2)) {
        const size_t close = text.find("}}", open);
        keys.insert(std::string(text.substr(open + 2, close - open - 2)));
    }
    return keys;
}

} // namespace

TEST(PromptTemplates, TextsHaveTheirExactSizesAndPlaceholders)
{
    struct Case {
        const char* name;
        std::string_view text;
        size_t bytes; // 0: not fixed
        std::set<std::string> keys;
    };
    const Case cases[] = {
        {"enhanceNotes", templates::enhanceNotes, 2109, {"TEMPLATE_NAME", "TEMPLATE_STRUCTURE", "RAW_NOTES", "TRANSCRIPT", "DICTIONARY"}},
        {"meetingQA", templates::meetingQA, 197, {"TRANSCRIPT", "QUERY"}},
        {"crossMeetingQA", templates::crossMeetingQA, 256, {"TRANSCRIPTS", "QUERY"}},
        {"ragQA", templates::ragQA, 495, {"CONTEXT", "QUERY"}},
        {"speakerNames", templates::speakerNames, 0, {"TRANSCRIPT"}},
        {"followUpEmail", templates::followUpEmail, 451, {"STYLE_PROFILE", "ATTENDEES", "TITLE", "TRANSCRIPT", "NOTES"}},
        {"titleSuggestion", templates::titleSuggestion, 109, {"TRANSCRIPT"}},
        {"recipe", templates::recipe, 216, {"RECIPE_PROMPT", "TRANSCRIPT", "NOTES"}},
        {"meetingBrief", templates::meetingBrief, 1470, {"MEETING_TITLE", "ATTENDEES", "TODAY", "PAST_MEETINGS"}},
        {"liveInsights", templates::liveInsights, 683, {"TRANSCRIPT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes) {
            EXPECT_EQ(c.text.size(), c.bytes);
        }
        EXPECT_EQ(placeholders(c.text), c.keys);
        EXPECT_FALSE(c.text.ends_with('\n'));
        EXPECT_EQ(c.text.find("\n\n\n"), std::string_view::npos);
    }
    EXPECT_EQ(templates::speakerNames,
        "From this transcript with anonymous speaker IDs, suggest names for each speaker based on what other people call "
        "them in conversation. Return JSON: {\"Speaker 1\": \"Sarah\", \"Speaker 2\": null} where null means \"unknown.\"\n"
        "\n"
        "Transcript: {{TRANSCRIPT}}");
}

TEST(PromptTemplates, FillReplacesKnownPlaceholdersOnceEachWhereverTheyStand)
{
    struct Case {
        const char* name;
        std::string templateText;
        std::map<std::string, std::string> values;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing to fill", "Transcript: {{TRANSCRIPT}}", {}, "Transcript: {{TRANSCRIPT}}"},
        {"missing key stays", "T: {{TRANSCRIPT}}\nQ: {{QUERY}}", {{"TRANSCRIPT", "hello"}}, "T: hello\nQ: {{QUERY}}"},
        {"every occurrence", "{{A}} and {{A}}", {{"A", "x"}}, "x and x"},
        {"value holding its own placeholder", "[{{T}}]", {{"T", "a {{T}} b"}}, "[a {{T}} b]"},
        {"value holding another placeholder", "{{T}} / {{Q}}", {{"T", "quote {{Q}}"}, {"Q", "why?"}}, "quote {{Q}} / why?"},
        {"value holding a placeholder filled later in key order", "{{Q}} / {{T}}", {{"Q", "{{T}}"}, {"T", "text"}}, "{{T}} / text"},
        {"case-sensitive", "{{transcript}} {{TRANSCRIPT}}", {{"TRANSCRIPT", "t"}}, "{{transcript}} t"},
        {"extra braces stay", "{{{A}}}", {{"A", "x"}}, "{x}"},
        {"unused key changes nothing", "plain", {{"A", "x"}}, "plain"},
        {"empty value", "<{{A}}>", {{"A", ""}}, "<>"},
        {"unclosed placeholder", "{{A", {{"A", "x"}}, "{{A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(templates::fill(c.templateText, c.values), c.expected);
    }

    EXPECT_EQ(templates::fill(templates::titleSuggestion, {{"TRANSCRIPT", "[00:01] Ana: Budget."}}),
        "Suggest a 4-7 word descriptive title for this meeting. Return only the title text.\n"
        "Transcript: [00:01] Ana: Budget.");
}
