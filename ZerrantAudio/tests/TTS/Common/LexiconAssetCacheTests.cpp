/*
 * Loads a lexicon file with a lower-case and a case-sensitive section, filters the tokens of each
 * word against an allowed set, and checks what the cache holds afterwards. The tests differ mainly
 * in what a second load does. It is skipped once the case-sensitive map has entries, and otherwise
 * the file is read again and replaces the state. A missing file or an empty lower section keeps
 * the earlier state, while a damaged or unreadable file clears it.
 */
#include "ZerrantAudio/TTS/Common/LexiconAssetCache.h"
#include "ZerrantAudio/TTS/Common/TTSError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zerrant;
using Map = LexiconAssetCache::Map;

namespace {

// Leaves out x, i, n and a on purpose, so that "hi" loses two of its three tokens and "NASA" loses
// both.
const std::unordered_set<std::string> lexiconTokens = {"h", "ə", "l", "o", "ʊ"};

const char* const twoSections = R"({"lower": {"hello": ["h", "ə", "l", "o", "ʊ"], "hi": ["h", "x", "i"]},
                                    "caseSensitive": {"NASA": ["n", "a"]}, "other": 1})";

} // namespace

// The recorder is a base class and so exists before the cache member, and outlives it.
class LexiconCache : public ::testing::Test, public platform::testsupport::RecordedLog {
protected:
    platform::testsupport::TemporaryFolder folder;
    LexiconAssetCache cache;

    void write(std::string_view contents) const { platform::writeFileAtomically(folder.path() / "us_lexicon_cache.json", contents); }
    void remove() const { std::filesystem::remove(folder.path() / "us_lexicon_cache.json"); }
    std::vector<std::string> loadLines() const { return messagesOf("LexiconAssetCache"); }

    // The carried text of the processingFailed the load throws.
    std::string failure(const std::unordered_set<std::string>& allowed = lexiconTokens)
    {
        try {
            cache.load(folder.path(), allowed);
        } catch (const TTSError& error) {
            // Checked on each failure, so the tests need to compare only the carried text.
            EXPECT_EQ(error.kind(), TTSErrorKind::processingFailed);
            EXPECT_EQ(std::string(error.what()), "Processing failed: " + error.message());
            return error.message();
        }
        // Does not stop the test, so an empty text is returned for the caller to go on with.
        ADD_FAILURE() << "the load succeeded";
        return {};
    }
};

TEST_F(LexiconCache, KeepsEveryEntryWithOnlyTheAllowedTokens)
{
    EXPECT_EQ(cache.snapshot(), (std::pair<Map, Map>{}));
    write(twoSections);
    cache.load(folder.path(), lexiconTokens);
    const auto [lower, caseSensitive] = cache.snapshot();
    // Filtering removes tokens but never the word: NASA stays with an empty list. The logged count
    // of 2 covers the lower section and leaves NASA out.
    EXPECT_EQ(lower, (Map{{"hello", {"h", "ə", "l", "o", "ʊ"}}, {"hi", {"h"}}}));
    EXPECT_EQ(caseSensitive, (Map{{"NASA", {}}}));
    EXPECT_EQ(loadLines(), std::vector<std::string>{"Loaded lexicon cache: 2 entries"});

    // Loaded with a non-empty case-sensitive map: the file is not read again.
    remove();
    // Would throw for the missing file if the cache tried to read it.
    cache.load(folder.path(), lexiconTokens);
    EXPECT_EQ(cache.snapshot().first.size(), 2u);
    EXPECT_EQ(loadLines().size(), 1u);
}

TEST_F(LexiconCache, AnEmptyCaseSensitiveSectionReadsTheFileEveryTime)
{
    write(R"({"lower": {"a": ["l", "l", "q"]}, "caseSensitive": {}})");
    cache.load(folder.path(), lexiconTokens);
    EXPECT_EQ(cache.snapshot().first, (Map{{"a", {"l", "l"}}})) << "duplicates stay";
    // The new content replaces the old instead of being merged: a changes from l, l to o.
    write(R"({"lower": {"a": ["o"], "b": []}, "caseSensitive": {}})");
    cache.load(folder.path(), lexiconTokens);
    EXPECT_EQ(cache.snapshot().first, (Map{{"a", {"o"}}, {"b", {}}}));
    EXPECT_EQ(loadLines(), (std::vector<std::string>{"Loaded lexicon cache: 1 entries", "Loaded lexicon cache: 2 entries"}));
}

TEST_F(LexiconCache, AnEmptyAllowedSetKeepsTheWordsWithoutTokens)
{
    write(twoSections);
    // An empty set means that no token is allowed, not that filtering is off.
    cache.load(folder.path(), {});
    EXPECT_EQ(cache.snapshot().first, (Map{{"hello", {}}, {"hi", {}}}));
    EXPECT_EQ(loadLines(), std::vector<std::string>{"Loaded lexicon cache: 2 entries"});
}

TEST_F(LexiconCache, MissingFileAndEmptyLowerSectionKeepTheState)
{
    EXPECT_EQ(failure(), "Missing lexicon cache (expected us_lexicon_cache.json)");
    write(R"({"lower": {"a": ["o"]}, "caseSensitive": {}})");
    cache.load(folder.path(), lexiconTokens);

    // The lower section alone decides: NASA does not save this file. Words stripped of all their
    // tokens would still count as entries.
    write(R"({"lower": {}, "caseSensitive": {"NASA": ["n"]}})");
    EXPECT_EQ(failure(), "us_lexicon_cache.json had no entries within the allowed token set");
    EXPECT_EQ(cache.snapshot().first, (Map{{"a", {"o"}}}));
    remove();
    EXPECT_EQ(failure(), "Missing lexicon cache (expected us_lexicon_cache.json)");
    EXPECT_EQ(cache.snapshot().first, (Map{{"a", {"o"}}}));
    EXPECT_EQ(loadLines().size(), 1u) << "nothing is logged on failure";
}

TEST_F(LexiconCache, DamagedFilesClearAnEarlierState)
{
    // Both sections must be present as objects whose values are lists of strings. A fault in one
    // section discards the other as well.
    const char* const damaged[] = {
        R"({"lower": {"a": ["o"]}})",                                 // no caseSensitive key
        R"({"lower": {"a": ["o"]}, "caseSensitive": {"B": [1, 2]}})", // tokens as numbers
        R"({"lower": {"a": "o"}, "caseSensitive": {}})",
        R"({"lower": ["a"], "caseSensitive": {}})",
        R"(["lower", "caseSensitive"])",        // not an object
        R"({"lower": {"a": ["o"]}, "caseSens)", // truncated
        "",
    };
    for (const char* contents : damaged) {
        SCOPED_TRACE(contents);
        // Gives each pass a state to lose. The empty case-sensitive section matters: with entries
        // there, the next load would skip the damaged file.
        write(R"({"lower": {"a": ["o"]}, "caseSensitive": {}})");
        cache.load(folder.path(), lexiconTokens);
        ASSERT_FALSE(cache.snapshot().first.empty());
        write(contents);
        EXPECT_TRUE(failure().starts_with("Failed to load lexicon cache: "));
        EXPECT_EQ(cache.snapshot(), (std::pair<Map, Map>{}));
    }
}

TEST_F(LexiconCache, AnUnreadableFileClearsAnEarlierState)
{
    write(R"({"lower": {"a": ["o"]}, "caseSensitive": {}})");
    cache.load(folder.path(), lexiconTokens);
    remove();
    // A folder of that name exists but cannot be read as a file, so the load takes the damaged
    // path, which clears the state, and not the missing one, which keeps it.
    std::filesystem::create_directory(folder.path() / "us_lexicon_cache.json");
    EXPECT_TRUE(failure().starts_with("Failed to load lexicon cache: "));
    EXPECT_EQ(cache.snapshot(), (std::pair<Map, Map>{}));
}
