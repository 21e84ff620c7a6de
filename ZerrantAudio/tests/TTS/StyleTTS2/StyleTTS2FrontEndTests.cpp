/*
 * Follows text through the StyleTTS2 front end: it is split into words and marks, each word is
 * looked up in the cased and lower-case lexicons and then given to a word model, and the resulting
 * phonemes are turned into symbol ids. Small lexicons and a fake model shared by the tests make
 * each route predictable. Words that nothing resolves pass through as written, and phonemizing
 * fails only when no word resolves and no mark is present.
 */
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Phonemizer.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2TextCleaner.h"

#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerrant;
using Map = StyleTTS2Phonemizer::Map;

namespace {

// Keys are in the folded form that lexiconKey produces, such as "wellknown" for "Well-Known". O
// and A stand for diphthongs that are expanded to oʊ and eɪ on output. The empty entry tests that
// a key without phonemes counts as a miss.
const Map frontLower{{"hello", {"h", "ə", "l", "O"}}, {"world", {"w", "ɜ", "ɹ", "l", "d"}}, {"us", {"ʌ", "s"}},
    {"wellknown", {"w", "ɛ", "l", "n", "O", "n"}}, {"a", {"ˈ", "A"}}, {"don't", {"d", "O", "n", "t"}}, {"hollow", {}}};
const Map frontCased{{"US", {"j", "u", "ɛ", "s"}}, {"Hollow", {}}};

// Words the fake model knows; "boom" makes it throw.
std::optional<std::vector<std::string>> styleFakeWordModel(const std::string& word)
{
    // An exception and an empty result are different failures with different log lines, though
    // both leave the word as written.
    if (word == "boom")
        throw std::runtime_error("model exploded");
    // "Hollow" matches only with its capital, so resolving it shows that the model receives the
    // word as written and not its folded key.
    if (word == "ko" || word == "Hollow")
        return std::vector<std::string>{"k", "O"};
    return std::nullopt;
}

} // namespace

TEST(StyleTTS2TextCleaner, SymbolTableAndEncoding)
{
    EXPECT_EQ(StyleTTS2TextCleaner::symbolCount(), 177u);
    const auto& ids = StyleTTS2TextCleaner::symbolToId();
    EXPECT_EQ(ids.size(), 177u);
    // The rows sit mostly at the edges of the ranges, so a symbol added or lost shifts at least
    // one: capitals take 17 to 42, small letters 43 to 68, and the phonetic symbols start at 69.
    const struct {
        std::string symbol;
        int32_t id;
    } table[] = {{"$", 0}, {";", 1}, {" ", 16}, {"A", 17}, {"Z", 42}, {"a", 43}, {"z", 68}, {"ɑ", 69}, {"ə", 83}, {"ħ", 98},
        {"ˈ", 156}, {"↘", 173}, {"'\u0329", 174}, {"'", 175}, {"ᵻ", 176}};
    for (const auto& row : table)
        EXPECT_EQ(ids.at(row.symbol), row.id) << row.symbol;

    // The leading 0 is the id of "$", used as padding. The apostrophe with a combining mark is one
    // symbol of two code points and must not be read as a plain apostrophe.
    const struct {
        std::string phonemes;
        std::vector<int32_t> padded;
    } cases[] = {
        {"ə", {0, 83}},
        {"'\u0329", {0, 174}},
        {"'", {0, 175}},
        {"ᵻ", {0, 176}},
        {"%é", {0}},
        {"ə\u0303", {0}}, // one character that is no symbol, dropped whole
        {"a b", {0, 43, 16, 44}},
        {"", {0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StyleTTS2TextCleaner::encode(c.phonemes, true), c.padded) << c.phonemes;
        // The unpadded result is the padded one without its first id, so every row must begin with
        // the 0.
        EXPECT_EQ(StyleTTS2TextCleaner::encode(c.phonemes, false), std::vector<int32_t>(c.padded.begin() + 1, c.padded.end()))
            << c.phonemes;
    }
}

TEST(StyleTTS2Phonemizer, WordsResolveThroughLexiconThenModel)
{
    const StyleTTS2Phonemizer phonemizer(frontLower, frontCased, styleFakeWordModel);
    // Phonemes join without gaps inside a word, while words and marks are separated by single
    // spaces, so "Hello, world!" becomes four parts. The typographic apostrophe splits a word,
    // unlike the plain one. In "IO." the O stays as it is, because only phonemes are expanded, not
    // words passed through.
    const struct {
        std::string text;
        std::string phonemes;
    } cases[] = {
        {"Hello, world!", "həloʊ , wɜɹld !"},
        {"US", "juɛs"},       // the case-sensitive entry
        {"us", "ʌs"},         // the lower-case entry through its key
        {"Well-Known", "wɛlnoʊn"},
        {"a", "ˈeɪ"},
        {"don't", "doʊnt"},   // the apostrophe stays in the word
        {"?!", "? !"},        // only marks: resolved
        {"ko", "koʊ"},        // from the model, expanded
        {"Hollow", "koʊ"},    // an empty entry is a miss, even with a later table
        {"Xyz world", "Xyz wɜɹld"},
        {"boom world", "boom wɜɹld"},
        {" \n\u2028\u00a0", ""},
        {"", ""},
        {"world\u2019s", "wɜɹld \u2019 s"},
        {"Xyz qq.", "Xyz qq ."}, // one mark is enough; graphemes kept unexpanded
        {"IO.", "IO ."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(phonemizer.phonemize(c.text), c.phonemes) << c.text;

    EXPECT_EQ(StyleTTS2Phonemizer::splitWords("Hello, world!"), (std::vector<std::string>{"Hello", ",", "world", "!"}));
    EXPECT_EQ(StyleTTS2Phonemizer::lexiconKey("Well-Known"), "wellknown");
    EXPECT_EQ(StyleTTS2Phonemizer::lexiconKey("Don't!"), "don't");
    // Blank text is not an error and leaves only the padding id.
    EXPECT_EQ(phonemizer.tokenIds(" "), std::vector<int32_t>{0});
    // The unresolved word is encoded letter by letter: X is 17 + 23 = 40, y is 43 + 24 = 67 and z
    // is 68, followed by the space 16 and the full stop 4.
    EXPECT_EQ(phonemizer.tokenIds("Xyz."), (std::vector<int32_t>{0, 40, 67, 68, 16, 4}));
}

TEST(StyleTTS2Phonemizer, NothingResolvedFailsAndQuotesFortyCharacters)
{
    const StyleTTS2Phonemizer phonemizer(frontLower, frontCased, styleFakeWordModel);
    // The text has no mark, since a single one would count as resolved. It is 47 characters long,
    // so the quote in the message ends inside the seventh word.
    const std::string text = "zzyzx qwrtp zzyzx qwrtp zzyzx qwrtp zzyzx qwrtp";
    try {
        phonemizer.phonemize(text);
        ADD_FAILURE() << "resolved";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.kind(), StyleTTS2ErrorKind::phonemizationFailed);
        EXPECT_EQ(std::string(error.what()),
            "StyleTTS2 phonemization failed: no words resolved by lexicon or G2P (input='" + text.substr(0, 40) + "')");
    }
}

TEST(StyleTTS2Phonemizer, LogsWhatTheModelDidAndTheSummary)
{
    platform::testsupport::RecordedLog log;
    StyleTTS2Phonemizer(frontLower, frontCased, styleFakeWordModel).phonemize("Hello, world!");
    StyleTTS2Phonemizer(frontLower, frontCased, styleFakeWordModel).phonemize("boom Xyz ko");
    StyleTTS2Phonemizer({}, {}, styleFakeWordModel).phonemize("ko Xyz");
    // Marks count as tokens but not as hits, so the first call reports four tokens and two hits.
    // Failed words count in neither total. The third call, with both lexicons empty, logs its miss
    // but no summary.
    EXPECT_EQ(log.messagesOf("StyleTTS2Phonemizer"),
        (std::vector<std::string>{"Phonemized 4 tokens — lexicon hits: 2, G2P fallback: 0",
            "G2P failed for 'boom': model exploded; passing graphemes", "G2P returned nil for 'Xyz'; passing graphemes",
            "Phonemized 3 tokens — lexicon hits: 0, G2P fallback: 1", "G2P returned nil for 'Xyz'; passing graphemes"}));
}

// The shared G2P model, never loaded in this process, with no assets in
// the cache: without CI its load fails and the word passes as written;
// with CI it answers nothing.
TEST(StyleTTS2SharedG2P, UnloadableModelPassesWordsOn)
{
    platform::testsupport::TemporaryFolder cache;
    platform::testsupport::ScopedEnvironment redirected{"XDG_CACHE_HOME", cache.path().string()};
    // No word model is passed, so unknown words go to the shared one.
    const StyleTTS2Phonemizer phonemizer(frontLower, {});
    for (const bool ci : {false, true}) {
        platform::testsupport::ScopedEnvironment flag{"CI", ci ? std::optional<std::string>("1") : std::nullopt};
        // A new log for each round keeps the count below to the lines of that round.
        platform::testsupport::RecordedLog log;
        EXPECT_EQ(phonemizer.phonemize("Xyz world"), "Xyz wɜɹld");
        // The prefix leaves out the summary line, so one message about the unknown word must
        // remain.
        const auto lines = log.messagesOf("StyleTTS2Phonemizer", "G2P ");
        ASSERT_EQ(lines.size(), 1u) << ci;
        EXPECT_TRUE(lines[0].starts_with(ci ? "G2P returned nil for 'Xyz'" : "G2P failed for 'Xyz': ")) << lines[0];
    }
}
