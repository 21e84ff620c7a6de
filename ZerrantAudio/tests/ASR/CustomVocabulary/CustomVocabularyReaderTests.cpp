/*
 * Pins how vocabulary files become a CustomVocabularyContext, in JSON and in the line-based text
 * format, and how terms and configs are written back as JSON. The fixture writes each sample into
 * a temporary folder, loads it and compares terms, thresholds and the captured warnings. Both
 * formats clean their terms, but only the JSON reader logs about it. A file that can't be used is
 * refused by exception: FileError for one that is missing or not UTF-8, JsonError for bad JSON
 * content.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyConfig.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
using Aliases = std::optional<std::vector<std::string>>;

struct ExpectedTerm {
    std::string text;
    // Absent and empty differ here: a term whose aliases all clean away is expected to have
    // nullopt, not an empty list.
    Aliases aliases = std::nullopt;
};

class CustomVocabularyReaders : public ::testing::Test {
protected:
    // Later calls with the same name replace the earlier content, which the table-driven tests
    // rely on.
    fs::path write(const std::string& content, const std::string& name = "vocabulary.txt")
    {
        const fs::path file = folder.path() / name;
        platform::writeFileAtomically(file, content);
        return file;
    }
    std::vector<std::string> warnings()
    {
        // Returns a copy made under the lock, so a caller can compare it while the sink is free to
        // append.
        std::lock_guard lock(mutex);
        return logged;
    }
    static void expectTerms(const CustomVocabularyContext& context, const std::vector<ExpectedTerm>& expected)
    {
        // An ASSERT in a helper leaves only the helper, not the test; here it keeps the loop from
        // indexing past a shorter list.
        ASSERT_EQ(context.terms.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(context.terms[i].text(), expected[i].text) << i;
            EXPECT_EQ(context.terms[i].aliases, expected[i].aliases) << i;
        }
    }
    static void expectDefaultThresholds(const CustomVocabularyContext& context)
    {
        EXPECT_FLOAT_EQ(context.alpha, 0.5f);
        EXPECT_FLOAT_EQ(context.minCtcScore, -12.0f);
        EXPECT_FLOAT_EQ(context.minSimilarity, 0.52f);
        EXPECT_FLOAT_EQ(context.minCombinedConfidence, 0.54f);
        EXPECT_EQ(context.minTermLength, 3);
    }

    platform::testsupport::TemporaryFolder folder;
    std::mutex mutex;
    std::vector<std::string> logged;
    // Declared last so that it is destroyed first: the callback uses the mutex and the list above,
    // and both must outlive it. Records of other categories are dropped before the lock is taken.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        if (record.category != "CustomVocabulary")
            return;
        std::lock_guard lock(mutex);
        logged.push_back(record.message);
    }};
};

// Findings about one term share a line, as in "gpt4", which has digits and unusual characters. A
// term that ends up empty gets a second line saying it is skipped.
TEST_F(CustomVocabularyReaders, JsonTermsAreSanitisedWithOneWarningLineEach)
{
    const struct {
        const char* name;
        const char* termJson;
        // nullopt stands for a term that is dropped while the file as a whole still loads.
        std::optional<ExpectedTerm> accepted;
        std::vector<std::string> lines;
    } cases[] = {
        {"plain letters", R"({"text":"Velora"})", ExpectedTerm{"Velora"}, {}},
        {"a diacritic", R"({"text":"Caf\u00e9"})", ExpectedTerm{"Caf\xC3\xA9"},
            {"Term 'Caf\xC3\xA9': contains diacritics - consider adding ASCII alias"}},
        {"digits", R"({"text":"gpt4"})", ExpectedTerm{"gpt4"}, {"Term 'gpt4': contains numbers, contains unusual characters"}},
        {"a tab between words", R"({"text":"two\twords"})", ExpectedTerm{"twowords"},
            {"Term 'two\twords': contains control characters"}},
        {"a tab alone", R"({"text":"\t"})", std::nullopt,
            {"Term '\t': contains control characters", "Term '\t' is empty after sanitization, skipping"}},
        {"a line break and a no-break space go with the control", R"({"text":"a\u00a0b\r\nc d"})",
            ExpectedTerm{"abc d"}, {"Term 'a\u00A0b\r\nc d': contains control characters"}},
        {"a format character stays", R"({"text":"ab\u00adc"})", ExpectedTerm{"ab\u00ADc"},
            {"Term 'ab\u00ADc': contains control characters, contains unusual characters"}},
        {"spaces at the ends are kept", R"({"text":"  spaced out  "})", ExpectedTerm{"  spaced out  "}, {}},
        {"apostrophe and hyphen", R"({"text":"rock'n-roll"})", ExpectedTerm{"rock'n-roll"}, {}},
        {"typographic apostrophe", R"({"text":"rock\u2019n"})", ExpectedTerm{"rock\xE2\x80\x99n"},
            {"Term 'rock\xE2\x80\x99n': contains unusual characters"}},
        {"ampersand", R"({"text":"R&D"})", ExpectedTerm{"R&D"}, {"Term 'R&D': contains unusual characters"}},
        {"aliases cleaned in order", R"({"text":"VeloRA","aliases":["velo ra","","Velo\tRA","\n"]})",
            ExpectedTerm{"VeloRA", std::vector<std::string>{"velo ra", "VeloRA"}}, {}},
        {"aliases all empty", R"({"text":"VeloRA","aliases":["","\r\n"]})", ExpectedTerm{"VeloRA"}, {}},
        {"null aliases", R"({"text":"VeloRA","aliases":null})", ExpectedTerm{"VeloRA"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The block releases the lock before the load: the sink takes the same non-recursive
            // mutex for each warning, so holding it here could deadlock.
            std::lock_guard lock(mutex);
            logged.clear();
        }
        const auto file = write(std::string(R"({"terms":[)") + c.termJson + "]}", "vocabulary.json");
        const auto context = CustomVocabularyContext::load(file);
        if (c.accepted)
            expectTerms(context, {*c.accepted});
        else
            EXPECT_TRUE(context.terms.empty());
        // Compares the whole list, so an extra line, a missing one or a different order fails too.
        // Cleaning aliases adds no line of its own, as the "Velo\tRA" case shows.
        EXPECT_EQ(warnings(), c.lines);
    }
}

TEST_F(CustomVocabularyReaders, JsonKeepsTermFieldsAndThresholds)
{
    // An unknown key such as "extra" is ignored, and thresholds that the file leaves out keep
    // their defaults.
    const auto onlyTerms = CustomVocabularyContext::load(write(R"({"terms":[{"text":"a"}],"extra":1})", "v.json"));
    expectDefaultThresholds(onlyTerms);

    const auto full = CustomVocabularyContext::load(write(R"({"alpha":0.7,"minCtcScore":-9,"minSimilarity":0.6,
        "minCombinedConfidence":null,"minTermLength":5,"terms":[{"text":"Zerrant","weight":2.5,"tokenIds":[4,5],
        "ctcTokenIds":[7,8,9]}]})",
        "v.json"));
    EXPECT_FLOAT_EQ(full.alpha, 0.7f);
    EXPECT_FLOAT_EQ(full.minCtcScore, -9.0f);
    EXPECT_FLOAT_EQ(full.minSimilarity, 0.6f);
    EXPECT_FLOAT_EQ(full.minCombinedConfidence, 0.54f) << "null counts as absent";
    EXPECT_EQ(full.minTermLength, 5);
    ASSERT_EQ(full.terms.size(), 1u);
    EXPECT_EQ(full.terms[0].weight, 2.5f);
    EXPECT_EQ(full.terms[0].tokenIds, (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(full.terms[0].ctcTokenIds, (std::vector<int64_t>{7, 8, 9}));
    // Derived from the text, since the file has no such key.
    EXPECT_EQ(full.terms[0].textLowercased(), "zerrant");
}

TEST_F(CustomVocabularyReaders, BadJsonFilesAreRefusedWhole)
{
    EXPECT_TRUE(platform::testsupport::thrownError<platform::FileError>(
        [&] { CustomVocabularyContext::load(folder.path() / "missing.json"); }));

    // One bad value refuses the whole file, even when an earlier term was fine, as in "a term
    // without text". The number cases sit just past a limit: 18446744073709551616 is 2^64,
    // 9223372036854775808 is 2^63 and so one above the largest signed 64-bit value, and 3.5e38
    // lies above the float maximum of about 3.4e38. Booleans aren't taken as 0 or 1, and fractions
    // aren't rounded.
    const std::pair<const char*, const char*> refused[] = {
        {"malformed", R"({"terms":[{"text":"a"})"},
        {"not an object", R"([{"text":"a"}])"},
        {"no terms", R"({"alpha":0.5})"},
        {"null terms", R"({"terms":null})"},
        {"a term without text", R"({"terms":[{"text":"a"},{"weight":1}]})"},
        {"text not a string", R"({"terms":[{"text":5}]})"},
        {"a term that is no object", R"({"terms":["a"]})"},
        {"weight of the wrong type", R"({"terms":[{"text":"a","weight":"heavy"}]})"},
        {"aliases not strings", R"({"terms":[{"text":"a","aliases":["b",1]}]})"},
        {"a fractional token id", R"({"terms":[{"text":"a","tokenIds":[1.5]}]})"},
        {"a boolean token id", R"({"terms":[{"text":"a","ctcTokenIds":[true]}]})"},
        {"a token id beyond 64 bits", R"({"terms":[{"text":"a","ctcTokenIds":[18446744073709551616]}]})"},
        {"a fractional minTermLength", R"({"terms":[],"minTermLength":2.5})"},
        {"a boolean minTermLength", R"({"terms":[],"minTermLength":true})"},
        {"a minTermLength beyond 64 bits", R"({"terms":[],"minTermLength":9223372036854775808})"},
        {"a threshold beyond the float range", R"({"terms":[],"minCtcScore":-1e39})"},
        {"a boolean threshold", R"({"terms":[],"alpha":false})"},
        {"a weight beyond the float range", R"({"terms":[{"text":"a","weight":3.5e38}]})"},
    };
    for (const auto& [name, json] : refused) {
        SCOPED_TRACE(name);
        const auto file = write(json, "bad.json");
        EXPECT_TRUE(platform::testsupport::thrownError<platform::JsonError>([&] { CustomVocabularyContext::load(file); }));
    }
    // A refusal is reported by the exception alone; no vocabulary warning is logged beside it.
    EXPECT_TRUE(warnings().empty());
}

TEST_F(CustomVocabularyReaders, EncodingWritesOnlyThePresentKeys)
{
    // The optional fields stay unset on reading, so writing the term back adds neither nulls nor
    // defaults.
    const auto onlyText = platform::parseJson(R"({"text":"Velora"})").get<CustomVocabularyTerm>();
    EXPECT_EQ(platform::writeJson(platform::Json(onlyText)), R"({"text":"Velora"})");

    // As a double, 0.52f is about 0.51999998, yet the expected text is 0.52: floats are written
    // with the short decimal that reads back as the same float. The round trip below depends on
    // that.
    const CustomVocabularyTerm full("VeloRA", 0.52f, std::vector<std::string>{"velo ra"}, std::vector<int64_t>{1},
        std::vector<int64_t>{2, 3});
    EXPECT_EQ(platform::writeJson(platform::Json(full)),
        R"({"text":"VeloRA","weight":0.52,"aliases":["velo ra"],"tokenIds":[1],"ctcTokenIds":[2,3]})");
    EXPECT_EQ(platform::Json(full).get<CustomVocabularyTerm>(), full);

    CustomVocabularyConfig config;
    config.terms = {onlyText};
    EXPECT_EQ(platform::writeJson(platform::Json(config)), R"({"terms":[{"text":"Velora"}]})");
    config.alpha = 0.5f;
    config.minCombinedConfidence = 0.54f;
    config.minTermLength = 4;
    // The key order belongs to the writer, not to the order of assignment: alpha was set after the
    // terms and still comes first.
    EXPECT_EQ(platform::writeJson(platform::Json(config)),
        R"({"alpha":0.5,"terms":[{"text":"Velora"}],"minCombinedConfidence":0.54,"minTermLength":4})");
    EXPECT_EQ(platform::Json(config).get<CustomVocabularyConfig>(), config);
}

// Matching relies on this derived text, so the two spellings of an accented letter have to end up
// identical. A hex escape runs on for as long as hex digits follow; the "s" of "stanbul" ends it
// in the dotted-I case.
TEST(CustomVocabularyTerm, LowercasedTextFollowsTheTextInComposedForm)
{
    const struct {
        const char* text;
        const char* lowercased;
    } cases[] = {
        {"VeloRA", "velora"},
        {"CAFE\xCC\x81", "caf\xC3\xA9"},         // a decomposed accent lower-cases to the precomposed letter
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"}, // full mapping: capital I with dot gives two code points
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomVocabularyTerm(c.text).textLowercased(), c.lowercased) << c.text;
    // A file can hold a textLowercased key that contradicts its text; the value is computed from
    // the text anyway.
    EXPECT_EQ(platform::parseJson(R"({"text":"ZeRRant","textLowercased":"other"})").get<CustomVocabularyTerm>().textLowercased(),
        "zerrant")
        << "never read from a file";
}

TEST_F(CustomVocabularyReaders, TextFormatReadsTermsAndAliasesPerLine)
{
    // The lines cover the splitting rules. The first colon separates term from aliases, so "a:b:c"
    // gives the term "a" with the alias "b:c". Aliases are split at commas and trimmed, and empty
    // ones are dropped. U+2028 ends a line just as a line feed does, and the last line needs no
    // ending. A line with nothing before the colon, or with only a tab, yields no term.
    const auto context = CustomVocabularyContext::loadFromSimpleFormat(write("# product names\n"
                                                                             "\n"
                                                                             "  Velora  \r\n"
                                                                             "VeloRA: velo ra , Velo-RA,,  ,VELO RA\n"
                                                                             ": no term\n"
                                                                             "#not: a term\n"
                                                                             "Zerrant:\n"
                                                                             "two\twords\u2028"
                                                                             "gpt4 : chat gpt\n"
                                                                             "\t\n"
                                                                             "a:b:c"));
    // "VELO RA" stays beside "velo ra": aliases that differ only in case aren't merged at this
    // stage. "Zerrant:" has a colon but no aliases, which gives nullopt.
    expectTerms(context, {
                             {"Velora"},
                             {"VeloRA", std::vector<std::string>{"velo ra", "Velo-RA", "VELO RA"}},
                             {"Zerrant"},
                             {"twowords"},
                             {"gpt4", std::vector<std::string>{"chat gpt"}},
                             {"a", std::vector<std::string>{"b:c"}},
                         });
    // The format has no place for weights or ids, so each term gets the weight 10 and both id
    // lists stay unset.
    for (const auto& term : context.terms) {
        EXPECT_EQ(term.weight, 10.0f);
        EXPECT_FALSE(term.tokenIds);
        EXPECT_FALSE(term.ctcTokenIds);
    }
    expectDefaultThresholds(context);
    EXPECT_TRUE(warnings().empty()) << "the text format logs nothing";
}

TEST_F(CustomVocabularyReaders, TextFormatRefusesFilesThatAreNoUtf8Text)
{
    // 0xC3 opens a two-byte UTF-8 sequence, but "(" is no continuation byte. The valid first line
    // doesn't rescue the file.
    const auto file = write("Velora\n\xC3(\n", "latin.txt");
    const auto error = platform::testsupport::thrownError<platform::FileError>(
        [&] { CustomVocabularyContext::loadFromSimpleFormat(file); });
    ASSERT_TRUE(error);
    // The path has to be available both as a value and within the message, so that a log line
    // alone identifies the file.
    EXPECT_EQ(error->path(), file);
    EXPECT_NE(std::string(error->what()).find(file.string()), std::string::npos);
    EXPECT_TRUE(platform::testsupport::thrownError<platform::FileError>(
        [&] { CustomVocabularyContext::loadFromSimpleFormat(folder.path() / "missing.txt"); }));
}

} // namespace
} // namespace zerrant
