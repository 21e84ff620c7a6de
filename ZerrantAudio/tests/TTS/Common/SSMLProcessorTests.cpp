/*
 * Checks how speech markup becomes plain text plus a list of pronunciation overrides.
 * SSMLProcessor::process replaces phoneme, sub and say-as tags in one pass and ties each phoneme
 * tag to the index of its word in the resulting text, not in the markup. The lower steps,
 * parseTags, countWords and containsEmoji, are also tested directly, since the indexes depend on
 * them. The later tests cover malformed, very long and ill-formed input.
 */
#include "ZerrantAudio/TTS/Common/SSMLTagParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zerrant;

namespace zerrant {
// Readable failures.
void PrintTo(const TtsPhoneticOverride& o, std::ostream* out)
{
    *out << "{" << o.wordIndex << ", raw \"" << o.raw << "\", word \"" << o.word << "\", " << o.tokens.size() << " tokens, "
         << o.scalarTokens.size() << " scalars}";
}
} // namespace zerrant

namespace {

// Builds an expected override. The scalar list is derived from raw, so a case states only the
// tokens, the raw attribute and the word.
TtsPhoneticOverride phonemeOverride(int64_t wordIndex, std::vector<std::string> tokens, std::string raw, std::string word)
{
    std::vector<std::string> scalars;
    for (size_t i = 0; i < raw.size();) {
        size_t length = 1;
        // UTF-8 continuation bytes have the top bits 10, so the length grows until the next lead
        // byte. "pʰ" is 70 CA B0 and gives two scalars, of one and two bytes.
        while (i + length < raw.size() && (static_cast<unsigned char>(raw[i + length]) & 0xC0) == 0x80)
            ++length;
        scalars.push_back(raw.substr(i, length));
        i += length;
    }
    // The scalars are copies made by substr, so raw can be moved out here without affecting them.
    return {wordIndex, std::move(tokens), std::move(scalars), std::move(raw), std::move(word)};
}

std::vector<int64_t> wordIndexes(const SSMLProcessingResult& result)
{
    std::vector<int64_t> indexes;
    for (const auto& o : result.phoneticOverrides)
        indexes.push_back(o.wordIndex);
    return indexes;
}

} // namespace

TEST(SSMLProcessor, ReplacesPhonemeSubAndSayAsTags)
{
    const auto result = SSMLProcessor::process(
        "I say <phoneme alphabet=\"ipa\" ph=\"t ə m eɪ t oʊ\">tomato</phoneme> and "
        "<sub alias=\"World Wide Web Consortium\">W3C</sub> on "
        "<say-as interpret-as=\"date\" format=\"mdy\">12/25/2023</say-as>, <say-as interpret-as='cardinal'>1,000</say-as> "
        "<phoneme ph=\"pʰ\">times</phoneme>.");
    EXPECT_EQ(result.text,
        "I say tomato and World Wide Web Consortium on December twenty-fifth twenty twenty-three, one thousand times.");
    EXPECT_EQ(result.phoneticOverrides,
        (std::vector<TtsPhoneticOverride>{
            phonemeOverride(2, {"t", "ə", "m", "eɪ", "t", "oʊ"}, "t ə m eɪ t oʊ", "tomato"),
            phonemeOverride(17, {"pʰ"}, "pʰ", "times"),
        }));
}

TEST(SSMLProcessor, OverrideFields)
{
    // The raw attribute is kept with its blanks, while the tokens are split on white space and the
    // word is trimmed. A blank attribute still gives one token, an empty one, and an empty element
    // still gives an override. The alphabet does not change the split: "abc" stays one token.
    const struct {
        const char* text;
        TtsPhoneticOverride expected;
    } cases[] = {
        {"<phoneme ph=\"  a  b\t\">  word\t</phoneme>", phonemeOverride(0, {"a", "b"}, "  a  b\t", "word")},
        {"<phoneme ph=\"abc\">w</phoneme>", phonemeOverride(0, {"abc"}, "abc", "w")},
        {"<phoneme ph=\" \">w</phoneme>", phonemeOverride(0, {""}, " ", "w")},
        {"<phoneme alphabet=\"x-sampa\" ph=\"abc\">w</phoneme>", phonemeOverride(0, {"abc"}, "abc", "w")},
        {"<phoneme ph=\"abc'>w</phoneme>", phonemeOverride(0, {"abc"}, "abc", "w")}, // mixed quotes
        {"<PHONEME PH=\"abc\">w</PHONEME>", phonemeOverride(0, {"abc"}, "abc", "w")},
        {"<phoneme ph=\"abc\"></phoneme>", phonemeOverride(0, {"abc"}, "abc", "")},
    };
    for (const auto& c : cases) {
        const auto result = SSMLProcessor::process(c.text);
        ASSERT_EQ(result.phoneticOverrides.size(), 1u) << c.text;
        EXPECT_EQ(result.phoneticOverrides[0], c.expected) << c.text;
    }
    // With no word inside, the tag simply vanishes and its neighbours stay as they were.
    EXPECT_EQ(SSMLProcessor::process("a <phoneme ph=\"x\"></phoneme>b").text, "a b");
}

TEST(SSMLProcessor, WordIndexesCountWordsOfTheProcessedText)
{
    // An index is the number of words finished before the tag. In "one two<phoneme>there" the tag
    // touches "two", both become the single word "twothere", and the index is 1. A full stop or
    // comma on its own is no word, but "#" and "*" are, because Unicode gives them the Emoji
    // property.
    const std::pair<const char*, std::vector<int64_t>> cases[] = {
        {"one two <phoneme ph=\"x\">three</phoneme> four <phoneme ph=\"y\">five</phoneme>", {2, 4}},
        {"<phoneme ph=\"x\">start</phoneme>", {0}},
        {"hello<phoneme ph=\"x\">there</phoneme>", {0}},
        {"one two<phoneme ph=\"x\">there</phoneme>", {1}},
        {"<sub alias=\"three short words\">TSW</sub> <phoneme ph=\"x\">w</phoneme>", {3}},
        {"well-known <phoneme ph=\"x\">w</phoneme>", {2}},
        {"a # * <phoneme ph=\"x\">w</phoneme>", {3}},
        {"a . , <phoneme ph=\"x\">w</phoneme>", {1}},
        {"I \xE2\x9D\xA4\xEF\xB8\x8F you <phoneme ph=\"x\">w</phoneme>", {3}}, // a heart with its variation selector
        {"caf\x65\xCC\x81 <phoneme ph=\"x\">w</phoneme>", {1}},                // a combining accent stays in its word
        {"\xD9\xA3\xD9\xA4 \xE2\x85\xA7 <phoneme ph=\"x\">w</phoneme>", {2}},  // other digits and a Roman numeral
    };
    for (const auto& [text, indexes] : cases)
        EXPECT_EQ(wordIndexes(SSMLProcessor::process(text)), indexes) << text;

    // Whichever of these marks stands in for the apostrophe, "don't" has to remain one word: it is
    // 0, "stop" is 1 and the tagged word is 2.
    for (const char* apostrophe : {"'", "\xCA\xBC", "\xE2\x80\x9B", "\xE2\x80\xB5", "\xE2\x80\xB2"}) {
        const std::string text = std::string("don") + apostrophe + "t stop <phoneme ph=\"x\">w</phoneme>";
        EXPECT_EQ(wordIndexes(SSMLProcessor::process(text)), std::vector<int64_t>{2}) << text;
    }
    // A word that runs up to the offset is not yet finished: in "a b c" at 5 only "a" and "b"
    // count, while the trailing space in the next case finishes "c". An offset past the end is
    // treated as the end.
    EXPECT_EQ(SSMLProcessor::countWords("a b c", 5), 2);
    EXPECT_EQ(SSMLProcessor::countWords("a b c ", 6), 3);
    EXPECT_EQ(SSMLProcessor::countWords("a b c", 99), 2);
    EXPECT_TRUE(SSMLProcessor::containsEmoji("#"));
    EXPECT_TRUE(SSMLProcessor::containsEmoji("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(SSMLProcessor::containsEmoji("-"));
}

TEST(SSMLProcessor, OverridesOfOneIndexKeepTheLaterTagFirst)
{
    // Both tags sit in the word "xy" and so share index 0. Overrides with different indexes come
    // out in ascending order, but within one index the last-first order of parseTags remains, so
    // code that takes the first match gets the later tag.
    const auto result = SSMLProcessor::process("<phoneme ph=\"a\">x</phoneme><phoneme ph=\"b\">y</phoneme> z");
    EXPECT_EQ(result.text, "xy z");
    EXPECT_EQ(result.phoneticOverrides,
        (std::vector<TtsPhoneticOverride>{phonemeOverride(0, {"b"}, "b", "y"), phonemeOverride(0, {"a"}, "a", "x")}));
}

TEST(SSMLProcessor, OtherAndMalformedMarkupStaysAsWritten)
{
    // A tag is replaced only if its name is known, its required attribute is present and quoted,
    // and its own closing tag follows. Anything else passes through, entities included. In the
    // nested case the inner sub is replaced while the say-as around it stays as text, because the
    // output is not parsed a second time.
    const std::pair<const char*, const char*> cases[] = {
        {"no markup at all", "no markup at all"},
        {"<speak>Hello &amp; <break time=\"1s\"/> <sub alias=\"b\">a</sub></speak>", "<speak>Hello &amp; <break time=\"1s\"/> b</speak>"},
        {"<say-as interpret-as=\"cardinal\"><sub alias=\"5\">five</sub></say-as>", "<say-as interpret-as=\"cardinal\">5</say-as>"},
        {"<phoneme alphabet=\"ipa\">no ph</phoneme>", "<phoneme alphabet=\"ipa\">no ph</phoneme>"},
        {"<sub>no alias</sub>", "<sub>no alias</sub>"},
        {"<sub alias=b>unquoted</sub>", "<sub alias=b>unquoted</sub>"},
        {"<say-as format=\"mdy\">1/2/2000</say-as>", "<say-as format=\"mdy\">1/2/2000</say-as>"},
        {"<phoneme ph=\"x\">mismatched</sub>", "<phoneme ph=\"x\">mismatched</sub>"},
        {"<phonem ph=\"x\">typo</phonem>", "<phonem ph=\"x\">typo</phonem>"},
        {"<phoneme>bare</phoneme>", "<phoneme>bare</phoneme>"},
        {"<sub alias=\"a\">unclosed", "<sub alias=\"a\">unclosed"},
        {"a < b > c", "a < b > c"},
    };
    for (const auto& [text, expected] : cases) {
        const auto result = SSMLProcessor::process(text);
        EXPECT_EQ(result.text, expected) << text;
        EXPECT_TRUE(result.phoneticOverrides.empty()) << text;
    }
}

TEST(SSMLProcessor, ParsedTagsComeLastFirstWithTheirBytes)
{
    // The attributes of the phoneme tag are in reverse order here, to show that order does not
    // matter when they are read.
    const std::string text = "<say-as interpret-as=\"date\">1/2/2000</say-as> x <sub alias=\"y\">z</sub>"
                             "<phoneme ph=\"p\" alphabet='x'>q</phoneme>";
    // Last first is the order in which replacements can be made without moving the byte offsets of
    // the tags still to come.
    const auto tags = SSMLProcessor::parseTags(text);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].type, (SSMLParsedTag::TagType{SSMLParsedTag::Phoneme{"x", "p", "q"}}));
    EXPECT_EQ(tags[1].type, (SSMLParsedTag::TagType{SSMLParsedTag::Sub{"y", "z"}}));
    EXPECT_EQ(tags[2].type, (SSMLParsedTag::TagType{SSMLParsedTag::SayAs{"date", std::nullopt, "1/2/2000"}}));
    const size_t sub = text.find("<sub");
    // No space separates the sub and phoneme tags, so the first one's range must end exactly where
    // the next begins.
    EXPECT_EQ(tags[1].range, (platform::Regex::ByteRange{sub, text.find("<phoneme") - sub}));
    EXPECT_EQ(tags[0].range.offset + tags[0].range.length, text.size());
    EXPECT_EQ(tags[2].range, (platform::Regex::ByteRange{0, text.find(" x ")}));
    EXPECT_TRUE(SSMLProcessor::parseTags("plain").empty());
}

TEST(SSMLProcessor, HostileMarkupIsNeverScannedTwice)
{
    // The alias and the text after it make a phoneme tag only once replaced.
    const auto built = SSMLProcessor::process("<sub alias=\"<phoneme\">a</sub> ph=\"x\">y</phoneme>");
    EXPECT_EQ(built.text, "<phoneme ph=\"x\">y</phoneme>");
    EXPECT_TRUE(built.phoneticOverrides.empty());
    // Here the alias supplies just the "<", and the rest of the opening tag is text that was
    // already there.
    const auto prefix = SSMLProcessor::process("<sub alias=\"<\">a</sub>phoneme ph=\"x\">y</phoneme>");
    EXPECT_EQ(prefix.text, "<phoneme ph=\"x\">y</phoneme>");
    EXPECT_TRUE(prefix.phoneticOverrides.empty());

    std::string openings;
    for (int i = 0; i < 20000; ++i)
        openings += "word <phoneme ph=\"x\">";
    // The openings come to 20000 times 21 bytes, or 420,000. Searching from each one to the end
    // for a closing tag would take billions of steps, so the test also guards the running time.
    // The complete tag at the end must still be found.
    const auto unclosed = SSMLProcessor::process(openings + "<sub alias=\"end\">e</sub>");
    EXPECT_EQ(unclosed.text, openings + "end");
    EXPECT_TRUE(unclosed.phoneticOverrides.empty());

    // Openings that never reach a '>': each could make the pattern read to the end.
    std::string endless;
    for (int i = 0; i < 20000; ++i)
        endless += "<sub alias=\"a\" ";
    EXPECT_EQ(SSMLProcessor::process(endless).text, endless);
    // Now one ">" and one closing tag follow all the openings. Only the last, complete sub is
    // replaced; the openings before it must not claim its closing tag.
    const std::string shared = endless + "><sub alias=\"b\">c</sub>";
    EXPECT_EQ(SSMLProcessor::process(shared).text, endless + ">b");
}

TEST(SSMLProcessor, IllFormedTextNulAndControls)
{
    // The length is given because a plain literal would end at the NUL. The 37 bytes shrink to 12
    // once the tags are gone and the cut-off C3 has become the three bytes of U+FFFD. NUL
    // separates words, so "a" and "b" are two and the tagged word has index 2.
    const std::string text("a\0b\x01 <phoneme ph=\"x\xFF\">c\xC3</phoneme> d\x7F", 37);
    const auto result = SSMLProcessor::process(text);
    EXPECT_EQ(result.text, std::string("a\0b\x01 c\xEF\xBF\xBD d\x7F", 12));
    ASSERT_EQ(result.phoneticOverrides.size(), 1u);
    EXPECT_EQ(result.phoneticOverrides[0], phonemeOverride(2, {"x\xEF\xBF\xBD"}, "x\xEF\xBF\xBD", "c\xEF\xBF\xBD"));
    EXPECT_EQ(SSMLProcessor::process("plain\xFF").text, "plain\xEF\xBF\xBD");
}
