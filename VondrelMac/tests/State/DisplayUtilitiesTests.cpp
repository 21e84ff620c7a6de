/*
 * Pins down the small functions that turn records into what the interface shows: durations, search
 * snippets, live suggestions, file names, mono samples, colours, editor defaults and sort orders.
 * Nearly all are called directly with fixed input and compared with exact results, so no
 * application state is built. The font test is the exception in needing a Qt application and in
 * depending on the fonts installed.
 */
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelCore/Theme/VondrelFonts.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "VondrelMac/tests/State/AppStateFixture.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <ctime>

using namespace vondrel;

TEST(FormatDuration, WorkedExamples)
{
    // Seconds are dropped from one hour on, and hours are not grouped into days: 90061 is 25 *
    // 3600 + 61, which gives "25h 1m".
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0s"}, {59, "59s"}, {60, "1m 0s"}, {3599, "59m 59s"}, {3600, "1h 0m"}, {3661, "1h 1m"}, {90061, "25h 1m"}};
    for (const auto& [seconds, label] : cases)
        EXPECT_EQ(formatDuration(seconds), label) << seconds;
}

TEST(SearchSnippet, CutsThirtyCharactersEitherSideWithEllipses)
{
    const std::string thirty(30, 'a');
    // Exactly thirty characters on each side still fit, so nothing is cut and no ellipsis appears.
    // The match ignores case, and the snippet keeps the text's own spelling.
    EXPECT_EQ(searchSnippet(thirty + "KEY" + thirty, "key", std::nullopt), thirty + "KEY" + thirty);
    // One character more before the match: the "b" is the thirty-first, so it gives way to an
    // ellipsis.
    EXPECT_EQ(searchSnippet("b" + thirty + "key", "KEY", std::nullopt), "\u2026" + thirty + "key");

    // A 4-character match after the fifth character: a 30-character text comes
    // back whole; in a 50-character text the snippet ends at character 39.
    const std::string text30 = "01234abcd" + std::string(21, 'x');
    EXPECT_EQ(searchSnippet(text30, "abcd", std::nullopt), text30);
    const std::string text50 = "01234abcd" + std::string(41, 'x');
    // The match covers characters 5 to 8, and thirty more after it end the snippet at 9 + 30 = 39.
    // Only five characters come before the match, so the start is kept without an ellipsis.
    EXPECT_EQ(searchSnippet(text50, "abcd", std::nullopt), text50.substr(0, 39) + "\u2026");
}

TEST(SearchSnippet, SpeakerPrefixAndNoMatch)
{
    EXPECT_EQ(searchSnippet("We ship on Friday", "friday", std::string("Speaker 2")), "Speaker 2: We ship on Friday");
    EXPECT_EQ(searchSnippet("We ship on Friday", "friday", std::nullopt), "We ship on Friday");
    const std::string longText(100, 'z');
    // Without a match the result is the first eighty characters, with neither an ellipsis nor the
    // speaker's name, although one was given.
    EXPECT_EQ(searchSnippet(longText, "nothing", std::string("Ann")), std::string(80, 'z'));
    EXPECT_EQ(searchSnippet("short", "nothing", std::nullopt), "short");
}

TEST(SearchSnippet, CountsCharactersAsGraphemeClustersAndMatchesAcrossCase)
{
    // Each "é" below is e + a combining accent: two code points, one character.
    std::string accents;
    // Thirty-one accented letters are one more than fits, so only the first is cut. Counting code
    // points instead would keep fifteen of them.
    for (int i = 0; i < 31; ++i)
        accents += "e\xCC\x81";
    const auto snippet = searchSnippet(accents + "ÜBER", "über", std::nullopt);
    std::string expected = "\u2026";
    for (int i = 0; i < 30; ++i)
        expected += "e\xCC\x81";
    EXPECT_EQ(snippet, expected + "ÜBER");
}

TEST(ParseLiveSuggestions, ReadsHeadedBulletsAndSkipsTheRest)
{
    // Local time 09:07 on 5 March 2024: years count from 1900 and months from zero. An unset
    // daylight flag (-1) lets mktime work it out, so the expected "09:07" holds in whatever time
    // zone the test runs.
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_isdst = -1;
    const auto now = std::chrono::system_clock::from_time_t(std::mktime(&local));

    // Each line tries one rule: a bullet before any header has no category and is dropped, empty
    // bullets are dropped, headers must be in capitals but may have text after them, and the "No
    // notable insights yet." filler is not a suggestion. Lines end at a line feed, at a carriage
    // return with line feed, or at the Unicode line separator before "QUESTIONS:".
    const auto suggestions = parseLiveSuggestions("- stray bullet before any header\n"
                                                  "KEY POINTS:\n"
                                                  "  - Budget is fixed  \n"
                                                  "-\n"
                                                  "- \n"
                                                  "key points are not a header in lower case\n"
                                                  "ACTION ITEMS — what to do\r\n"
                                                  "- No notable insights yet.\n"
                                                  "-   Send the deck\u2028"
                                                  "QUESTIONS:\n"
                                                  "- Who owns QA?",
        now);
    // Stops here on a wrong count, since the elements are read by index below.
    ASSERT_EQ(suggestions.size(), 3u);
    EXPECT_EQ(suggestions[0].category, "Key Point");
    EXPECT_EQ(suggestions[0].icon, "lightbulb.fill");
    EXPECT_EQ(suggestions[0].text, "Budget is fixed");
    EXPECT_EQ(suggestions[1].category, "Action Item");
    EXPECT_EQ(suggestions[1].icon, "checkmark.circle.fill");
    EXPECT_EQ(suggestions[1].text, "  Send the deck") << "only the two characters of the marker go";
    EXPECT_EQ(suggestions[2].category, "Question");
    EXPECT_EQ(suggestions[2].icon, "questionmark.circle.fill");
    EXPECT_EQ(suggestions[2].text, "Who owns QA?");
    for (const auto& s : suggestions)
        EXPECT_EQ(s.timestamp, "09:07");
    EXPECT_NE(suggestions[0].id, suggestions[1].id);

    EXPECT_TRUE(parseLiveSuggestions("No notable insights yet.").empty());
    // Headers are also accepted without a colon, in the singular and in the longer "SUGGESTED
    // QUESTIONS" form, all mapped to the same singular category names.
    EXPECT_EQ(parseLiveSuggestions("SUGGESTED QUESTIONS\n- Why?").at(0).category, "Question");
    EXPECT_EQ(parseLiveSuggestions("ACTION ITEM\n- Do it").at(0).category, "Action Item");
}

TEST(SanitizedFileName, ReplacesEachForbiddenCharacterAndTrimsOuterBlanks)
{
    EXPECT_EQ(sanitizedFileName("  Q3: plan/review?  "), "Q3- plan-review-");
    // Neighbouring forbidden characters are not merged: each one gives a dash of its own.
    EXPECT_EQ(sanitizedFileName("a//b"), "a--b");
    // The outer tabs are trimmed, and the nine characters between them become nine dashes.
    EXPECT_EQ(sanitizedFileName("\t/\\:*?\"<>|\t"), "---------");
    // Only outer blanks go; a line feed inside the name stays, as do accents and the exclamation
    // mark.
    EXPECT_EQ(sanitizedFileName("Café\nnotes!"), "Café\nnotes!");
}

TEST(MonoSamples, AveragesChannelsAndSkipsBuffersWithoutFloatData)
{
    const float left[] = {1.0f, 0.5f, -1.0f};
    const float right[] = {0.0f, 0.5f, 1.0f};
    const float* stereo[] = {left, right};
    // Each sample is the mean of the channels, for example (1.0 + 0.0) / 2 = 0.5, and opposite
    // values cancel to zero.
    EXPECT_EQ(monoSamples(stereo, 2, 3), (std::vector<float>{0.5f, 0.5f, 0.0f}));
    EXPECT_EQ(monoSamples(stereo, 1, 3), (std::vector<float>{1.0f, 0.5f, -1.0f}));
    EXPECT_EQ(monoSamples(stereo, 1, 0), std::vector<float>{});
    // No channels give silence of the requested length rather than a division by zero.
    EXPECT_EQ(monoSamples(stereo, 0, 2), (std::vector<float>{0.0f, 0.0f}));
    // Missing sample data gives no value at all, which differs from the empty list returned for
    // zero frames.
    EXPECT_EQ(monoSamples(nullptr, 2, 3), std::nullopt);
}

TEST(ColorForName, ThreeNamedColoursAndTomatoForEverythingElse)
{
    EXPECT_EQ(colorForName("violet"), QColor("#6D39FF"));
    EXPECT_EQ(colorForName("mustard"), QColor("#E8B840"));
    EXPECT_EQ(colorForName("mint"), QColor("#3DBA8F"));
    // "Violet" is among the others because names are matched with their exact case.
    for (const char* other : {"coral", "", "Violet", "red"})
        EXPECT_EQ(colorForName(other), QColor("#E85D4D")) << other;
}

TEST(Orderings, BriefCandidatesByOverlapThenNewestFirst)
{
    const auto entry = [](const char* title, double date, int64_t overlap) {
        return std::pair{RecordingDisplay{platform::Uuid::random(), title, RecordingSource::upload, "", "", std::nullopt, {},
                             platform::dateFromSecondsSinceReferenceDate(date)},
            overlap};
    };
    const auto sorted = sortedForBrief({entry("old-1", 10, 1), entry("new-2", 30, 2), entry("new-1", 20, 1),
        entry("same-1", 20, 1), entry("old-2", 5, 2)});
    std::vector<std::string> titles;
    for (const auto& [recording, overlap] : sorted)
        titles.push_back(recording.title);
    // Overlap decides first, so "old-2" with overlap 2 comes before "new-1" although it is older.
    // Within one overlap the later date wins, and "new-1" and "same-1", equal in both, keep their
    // input order.
    EXPECT_EQ(titles, (std::vector<std::string>{"new-2", "old-2", "new-1", "same-1", "old-1"}));
}

TEST(NotesEditorDefaultsTest, GeorgiaOrTheSystemFontAtFifteenDesignPointsInTheLightTheme)
{
    // Qt needs a running application object before fonts can be used, so this comes before the
    // defaults are read.
    testsupport::application<QApplication>();
    const auto defaults = notesEditorDefaults();
    // A design point is a logical pixel, as for every other text of the interface.
    EXPECT_DOUBLE_EQ(VondrelFonts::designSize(defaults.font), 15);
    EXPECT_DOUBLE_EQ(defaults.font.pointSizeF(), VondrelFonts::body().pointSizeF() * 15 / 13);
    // Georgia is not installed on every machine, so the expected family is chosen by what the font
    // database reports.
    if (QFontDatabase::hasFamily("Georgia"))
        EXPECT_EQ(defaults.font.family(), "Georgia");
    else
        EXPECT_EQ(defaults.font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(defaults.textColor, VondrelColors::lightText());
    EXPECT_FALSE(defaults.darkScheme);
}

TEST(Orderings, LearnedSpeakersByCountAndImportFilesInFileManagerOrder)
{
    // All speakers share one date, so only the count can order them; equal counts keep their input
    // order, "b" before "d" and "a" before "c".
    const platform::Date t{};
    const auto sorted = sortedByRecordingCount({{"a", 1, t}, {"b", 3, t}, {"c", 1, t}, {"d", 3, t}});
    std::vector<std::string> names;
    for (const auto& s : sorted)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "a", "c"}));

    const auto files = sortedForImport({"/x/take 10.wav", "/x/Take 2.wav", "/x/b.wav", "/x/A.wav"});
    // Case is ignored, and digits compare as numbers: 2 comes before 10, where a plain text
    // comparison would put "10" first.
    EXPECT_EQ(files, (std::vector<std::filesystem::path>{"/x/A.wav", "/x/b.wav", "/x/Take 2.wav", "/x/take 10.wav"}));
}
