/*
 * Checks how a tokenizer.json file is loaded, how text becomes tokens and then ids, and how
 * failures are reported. The fixture writes the JSON into its own folder and loads a BpeTokenizer
 * from there, so each test controls the vocabulary, merge rules and added tokens. The failure
 * tests load the same folder through BpeTokenizer and CtcTokenizer, because the second wraps most
 * errors of the first in its own type. The last test uses the default model folder and the shared
 * tokenizer fixture instead.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/BpeTokenizer.h"
#include "ZerrantAudio/ASR/CustomVocabulary/BpeTokenizerError.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizer.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizerError.h"
#include "ZerrantAudio/Testing/CtcTokenizerFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/PrivateUserFolders.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
using platform::Json;
using platform::testsupport::thrownError;
using Tokens = std::vector<std::string>;
using Ids = std::vector<int64_t>;
namespace Fixture = testsupport::CtcTokenizerFixture;

// In the expected tokens this mark replaces each space and also stands before the text, so an
// empty text still gives one token.
const std::string kMark = "\u2581";

class BpeTokenizerFiles : public ::testing::Test {
protected:
    // A tokenizer whose vocabulary numbers `tokens` in order.
    BpeTokenizer tokenizer(const Tokens& tokens, const std::vector<std::string>& merges, Json addedTokens = Json::array())
    {
        // The id is the position in the list, so the tests can read expected ids off the order of
        // tokens. A token listed twice would keep the later position.
        Json vocab = Json::object();
        for (size_t id = 0; id < tokens.size(); ++id)
            vocab[tokens[id]] = id;
        writeFile({{"added_tokens", addedTokens}, {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", merges}}}});
        // Each call overwrites the same tokenizer.json. Tests that hold two tokenizers at once
        // therefore rely on a loaded one no longer needing the file.
        return BpeTokenizer::load(folder.path());
    }
    void writeFile(const Json& json) { writeText(platform::writeJson(json)); }
    void writeText(const std::string& text) { platform::writeFileAtomically(folder.path() / "tokenizer.json", text); }

    // GoogleTest builds a new fixture object for each test, so a test starts without a
    // tokenizer.json until it writes one.
    platform::testsupport::TemporaryFolder folder;
};

TEST_F(BpeTokenizerFiles, EncodesThroughTheFixedPipeline)
{
    // The ids run from 0 for <unk> to 8 for the mark joined with ab. No merge rule builds that
    // last entry, so ab after the mark stays two tokens: being in the vocabulary does not join
    // anything.
    const Tokens vocabulary{"<unk>", kMark, "a", "b", "c", "\t", "ab", "aa", kMark + "ab"};
    // A rule's rank is its position. In abc both a b (rank 0) and b c (rank 1) apply; the first
    // wins and leaves ab and c, which no rule joins. In aaa the pairs overlap, so the leftmost is
    // merged and one a is left over.
    const auto merges = tokenizer(vocabulary, {"a b", "b c", "a a"});
    const auto none = tokenizer(vocabulary, {});
    // The cases hold references to the tokenizers, so both must outlive the table.
    const struct {
        const char* name;
        const BpeTokenizer& tokenizer;
        const char* text;
        Tokens tokens;
    } cases[] = {
        {"an empty text", merges, "", {kMark}},
        {"lower rank first", merges, "abc", {kMark, "ab", "c"}},
        {"upper case", merges, "ABC", {kMark, "ab", "c"}},
        {"two spaces", merges, "a  b", {kMark, "a", kMark, kMark, "b"}},
        {"a tab stays", merges, "a\tb", {kMark, "a", "\t", "b"}},
        {"every occurrence in one pass", merges, "aaa", {kMark, "aa", "a"}},
        {"compatibility forms", merges, "\xEF\xBC\xA1\xEF\xBC\xA2", {kMark, "ab"}}, // full-width A and B
        {"merged tokens need no entry", merges, "b c", {kMark, "b", kMark, "c"}},
        {"no merges at all", none, "ab c", {kMark, "a", "b", kMark, "c"}},
        {"grapheme clusters", none, "e\xCC\x81x", {kMark, "\xC3\xA9", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tokenizer.tokens(c.text), c.tokens);
    }
    // Only the leading mark remains, and its id is 1.
    EXPECT_EQ(merges.encode(""), (Ids{1}));
    EXPECT_EQ(merges.encode("Abc"), merges.encode("aBC"));
    EXPECT_EQ(merges.encode("a\tb", true), (Ids{1, 2, 5, 3})) << "the flag adds nothing";
    // The mark's id 1 appears twice, once for the start and once for the space.
    EXPECT_EQ(none.encode("ab c"), (Ids{1, 2, 3, 1, 4}));
}

TEST_F(BpeTokenizerFiles, UnknownTokensFallBackThroughAddedTokensThenVocabulary)
{
    // With the rule a b, the text abx becomes the mark, ab and x. The x is in no table, so its id
    // shows the fallback: the added <unk> (9), then the vocabulary's <unk> (3), then plain 0. In
    // the last case ab has id 2 in the vocabulary, but the added token's 40 takes precedence.
    const struct {
        const char* name;
        Tokens vocabulary;
        Json added;
        Ids ids; // of "abx"
    } cases[] = {
        {"added <unk> first", {kMark, "a", "ab", "<unk>"}, Json::array({{{"id", 9}, {"content", "<unk>"}}}), {0, 2, 9}},
        {"vocabulary <unk>", {kMark, "a", "ab", "<unk>"}, Json::array(), {0, 2, 3}},
        {"no <unk> at all", {kMark, "a", "ab"}, Json::array(), {0, 2, 0}},
        {"an added token before its vocabulary id", {kMark, "a", "ab"}, Json::array({{{"id", 40}, {"content", "ab"}}}),
            {0, 40, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokenizer(c.vocabulary, {"a b"}, c.added).encode("abx"), c.ids);
    }
}

TEST_F(BpeTokenizerFiles, UnusableAddedTokensAreSkipped)
{
    // The vocabulary ids are 0 to 4 in order. An unusable entry must neither fail the load nor
    // take effect, so a keeps its id 1 after four rejected attempts to replace it. The valid
    // entries for b do replace its id 2, and the later one gives 21.
    const auto loaded = tokenizer({kMark, "a", "b", "c", "d"}, {},
        Json::array({
            {{"content", "a"}}, // no id
            {{"id", "7"}, {"content", "a"}},
            {{"id", 1.5}, {"content", "a"}},
            {{"id", true}, {"content", "a"}},
            {{"id", 7}, {"content", 5}},
            "b",
            {{"id", 20}, {"content", "b"}},
            {{"id", 21}, {"content", "b"}},  // the last of one content holds
            {{"id", 3.0}, {"content", "c"}}, // a whole number, as integers are read
        }));
    EXPECT_EQ(loaded.encode("abcd"), (Ids{0, 1, 21, 3, 4}));
}

TEST_F(BpeTokenizerFiles, PrecomposedAndDecomposedFormsGiveTheSameIds)
{
    // Both strings show the same letter: one is a single code point, the other an e followed by a
    // combining accent. Their bytes differ, so a plain comparison would not match them.
    const std::string precomposed = "\xC3\xA9";
    const std::string decomposed = "e\xCC\x81";
    // The file spells its entries decomposed, the other precomposed.
    const auto fromDecomposed = tokenizer({kMark, "c", decomposed, "c" + decomposed, kMark + "c" + decomposed},
        {"c " + decomposed, kMark + " c" + decomposed});
    // Two merges are needed to reach id 4: first c with the accented letter, then the mark with
    // that result. If the vocabulary, the rules and the input did not end up in the same form, a
    // merge or a lookup would miss and the result would not be the single id 4.
    const auto fromPrecomposed = tokenizer({kMark, "c", precomposed, "c" + precomposed, kMark + "c" + precomposed},
        {"c " + precomposed, kMark + " c" + precomposed});
    for (const auto* tokenizer : {&fromDecomposed, &fromPrecomposed}) {
        EXPECT_EQ(tokenizer->encode("C" + precomposed), (Ids{4}));
        EXPECT_EQ(tokenizer->encode("c" + decomposed), (Ids{4}));
        EXPECT_EQ(tokenizer->encode("C\xC3\x89"), (Ids{4})) << "upper case precomposed";
    }
}

TEST(BpeMergeRules, SplitAtTheFirstSpaceAfterLeadingOnes)
{
    using Pair = std::optional<std::pair<std::string, std::string>>;
    // Leading spaces are skipped, the next space separates the halves and is dropped, and
    // everything after it belongs to the right half, further spaces included. So "a  b" gives "a"
    // and " b". A rule with an empty half, or with no separator left, gives no pair.
    const std::pair<const char*, Pair> cases[] = {
        {"a b", Pair{{"a", "b"}}},
        {"a b c", Pair{{"a", "b c"}}},
        {"a  b", Pair{{"a", " b"}}},
        {" a b", Pair{{"a", "b"}}},
        {"a b ", Pair{{"a", "b "}}},
        {"ab", std::nullopt},
        {"a ", std::nullopt},
        {" a", std::nullopt},
        {"  ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [rule, pair] : cases)
        EXPECT_EQ(BpeTokenizer::mergeRule(rule), pair) << '"' << rule << '"';
}

TEST_F(BpeTokenizerFiles, DroppedRulesLeaveTheOthersTheirOrder)
{
    // The entries "", "ab" and " a" are no rules, which leaves b c, a bc and a b in that order.
    // For abc, b c is applied first and a bc then completes the word. Had a b gone first, ab and c
    // would remain, since no rule joins them.
    const auto loaded = tokenizer({kMark, "a", "b", "c", "bc", "abc", "ab"}, {"", "ab", "b c", " a", "a bc", "a b"});
    EXPECT_EQ(loaded.tokens("abc"), (Tokens{kMark, "abc"})) << "b c outranks a b";
}

TEST_F(BpeTokenizerFiles, FilesThatCannotServeFailWithTheirOwnText)
{
    // This vocabulary and these merges form a valid base, so each model built from them fails only
    // because of the field its case changes.
    const Json vocab = {{"a", 0}};
    const Json merges = Json::array({"a b"});
    const auto model = [&](Json fields) {
        Json model = {{"type", "BPE"}, {"vocab", vocab}, {"merges", merges}};
        for (const auto& [key, value] : fields.items()) {
            // A null in the overrides removes the field, so such cases test an absent field and
            // not one that holds null.
            if (value.is_null())
                model.erase(key);
            else
                model[key] = value;
        }
        return Json{{"model", model}};
    };
    // Each text is the complete message. Unlike an unusable added token, one bad id or merge entry
    // rejects its whole field and is reported as that field missing. This includes
    // 18446744073709551615, which fits an unsigned 64-bit number but not int64_t.
    const struct {
        const char* name;
        Json file;
        BpeTokenizerErrorKind kind;
        std::string text;
    } cases[] = {
        {"an array at the top", Json::array({1}), BpeTokenizerErrorKind::invalidJSON, "Invalid JSON: Root is not a dictionary"},
        {"no model", Json::object(), BpeTokenizerErrorKind::missingField, "Missing required field: model"},
        {"a model that is no object", {{"model", "BPE"}}, BpeTokenizerErrorKind::missingField, "Missing required field: model"},
        {"no type", model({{"type", nullptr}}), BpeTokenizerErrorKind::missingField, "Missing required field: model.type"},
        {"a type that is no string", model({{"type", 1}}), BpeTokenizerErrorKind::missingField,
            "Missing required field: model.type"},
        {"another model", model({{"type", "Unigram"}}), BpeTokenizerErrorKind::unsupportedTokenizerType,
            "Unsupported tokenizer type: Unigram. Only 'BPE' is supported."},
        {"lower-case bpe", model({{"type", "bpe"}}), BpeTokenizerErrorKind::unsupportedTokenizerType,
            "Unsupported tokenizer type: bpe. Only 'BPE' is supported."},
        {"no vocab", model({{"vocab", nullptr}}), BpeTokenizerErrorKind::missingField, "Missing required field: model.vocab"},
        {"a vocab array", model({{"vocab", Json::array({"a"})}}), BpeTokenizerErrorKind::missingField,
            "Missing required field: model.vocab"},
        {"a string id", model({{"vocab", {{"a", "0"}}}}), BpeTokenizerErrorKind::missingField,
            "Missing required field: model.vocab"},
        {"a fractional id", model({{"vocab", {{"a", 0.5}}}}), BpeTokenizerErrorKind::missingField,
            "Missing required field: model.vocab"},
        {"a boolean id", model({{"vocab", {{"a", false}}}}), BpeTokenizerErrorKind::missingField,
            "Missing required field: model.vocab"},
        {"an id beyond 64 bits", model({{"vocab", {{"a", 18446744073709551615u}}}}), BpeTokenizerErrorKind::missingField,
            "Missing required field: model.vocab"},
        {"no merges", model({{"merges", nullptr}}), BpeTokenizerErrorKind::missingField,
            "Missing required field: model.merges"},
        {"merges as pairs", model({{"merges", Json::array({Json::array({"a", "b"})})}}),
            BpeTokenizerErrorKind::missingField, "Missing required field: model.merges"},
        {"a number among the merges", model({{"merges", Json::array({"a b", 3})}}), BpeTokenizerErrorKind::missingField,
            "Missing required field: model.merges"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        const auto error = thrownError<BpeTokenizerError>([&] { BpeTokenizer::load(folder.path()); });
        // A failed assertion leaves the test function, so the error is not dereferenced when
        // nothing was thrown; the remaining cases then do not run.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->what(), c.text);
        // The same file is loaded through the outer class, which must keep the inner message
        // behind its own prefix.
        const auto wrapped = thrownError<CtcTokenizerError>([&] { CtcTokenizer::load(folder.path()); });
        ASSERT_TRUE(wrapped);
        EXPECT_EQ(wrapped->kind(), CtcTokenizerErrorKind::initializationFailed);
        EXPECT_EQ(wrapped->what(), "Failed to initialize HuggingFace tokenizer: " + c.text);
        // Rethrowing the stored exception shows that its original type survives the wrapping, so a
        // caller can still get at the inner kind.
        EXPECT_TRUE(thrownError<BpeTokenizerError>([&] { std::rethrow_exception(wrapped->underlying()); }));
    }
}

TEST_F(BpeTokenizerFiles, MissingUnreadableAndMalformedFiles)
{
    const fs::path file = folder.path() / "tokenizer.json";
    // Nothing has been written yet, so this has to come before the first writeText.
    const auto missing = thrownError<BpeTokenizerError>([&] { BpeTokenizer::load(folder.path()); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), BpeTokenizerErrorKind::fileNotFound);
    EXPECT_EQ(missing->what(), "tokenizer.json not found at " + file.string());
    const auto notFound = thrownError<CtcTokenizerError>([&] { CtcTokenizer::load(folder.path()); });
    ASSERT_TRUE(notFound);
    // A missing file has its own kind here and is not reported as a failed initialization. The
    // message names the folder, whereas the inner error names the file itself.
    EXPECT_EQ(notFound->kind(), CtcTokenizerErrorKind::tokenizerNotFound);
    EXPECT_EQ(notFound->what(), "tokenizer.json not found at " + folder.path().string());

    // The text breaks off after the colon, so parsing fails before any field can be checked.
    writeText("{\"model\": ");
    const auto parse = thrownError<platform::JsonError>([&] { BpeTokenizer::load(folder.path()); });
    ASSERT_TRUE(parse) << "the parser's own error, not invalidJSON";
    const auto wrapped = thrownError<CtcTokenizerError>([&] { CtcTokenizer::load(folder.path()); });
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->what(), std::string("Failed to initialize HuggingFace tokenizer: ") + parse->what());

    // A directory under the file's name makes the path exist but not be readable as a file, which
    // separates a read failure from a missing file. The malformed file must go first, as a
    // directory cannot be created in its place.
    fs::remove(file);
    fs::create_directory(file);
    const auto unreadable = thrownError<CtcTokenizerError>([&] { CtcTokenizer::load(folder.path()); });
    ASSERT_TRUE(unreadable) << "a read failure is wrapped too";
    EXPECT_EQ(unreadable->kind(), CtcTokenizerErrorKind::initializationFailed);
}

TEST(CtcTokenizer, TheFixtureSpellsItsWordsAndTheDefaultFolderIsThe110MOne)
{
    // Declared before the default folder is asked for and kept until the end, because the test
    // expects that folder to hold no tokenizer at first and later writes one into it.
    platform::testsupport::PrivateUserFolders users;
    const fs::path folder = CtcTokenizer::defaultModelDirectory();
    EXPECT_EQ(folder.filename(), "parakeet-ctc-110m-coreml");
    EXPECT_EQ(folder.parent_path().filename(), "Models");
    EXPECT_EQ(folder.parent_path().parent_path().filename(), "ZerrantAudio");
    // This must run before the fixture is written, while loading from the default folder still
    // fails.
    EXPECT_TRUE(thrownError<CtcTokenizerError>([] { CtcTokenizer::load(); }));

    Fixture::writeTokenizer(folder);
    const auto tokenizer = CtcTokenizer::load();
    // Ids are looked up by token, so the expectations do not depend on how the fixture numbers its
    // vocabulary.
    const auto id = [](const std::string& token) { return Fixture::tokenId(token); };
    EXPECT_EQ(tokenizer.encode("velo ra rocks"), (Ids{id(kMark + "velo"), id(kMark + "ra"), id(kMark + "rocks")}));
    // Without a space the lowercased word becomes one token, while velo ra above stays two.
    EXPECT_EQ(tokenizer.encode("VeloRA"), (Ids{id(kMark + "velora")}));
    EXPECT_EQ(tokenizer.encode("velora rocks"), (Ids{id(kMark + "velora"), id(kMark + "rocks")}));
    EXPECT_EQ(tokenizer.encode("velo"), (Ids{id(kMark + "velo")}));
    // Each unknown letter gives its own 0; neighbouring ones are not combined.
    EXPECT_EQ(tokenizer.encode("zz"), (Ids{id(kMark), 0, 0})) << "unknown letters are <unk>";
}

} // namespace
} // namespace zerrant
