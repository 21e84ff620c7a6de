/*
 * Checks the readers behind the Mandarin G2P: pinyin dictionaries, jieba HMM tables and segmenter,
 * polyphone catalogue and BERT tokenizer. Small builders put together binary records byte by byte,
 * the readers parse them, and the tests compare the values or the exact error. Each reader also
 * gets a round of damaged input through expectDamageEndsInErrorOrValue, where only its own
 * LoadError may come out. The builders and the expected offsets depend on each other, so a change
 * to a record layout has to be followed through to the truncation cases.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/JiebaHmmState.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinBertTokenizer.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinJiebaHmm.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinJiebaHmmTables.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinDict.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPolyphoneCatalog.h"

#include "ZerrantAudio/tests/TTS/Kokoro/Mandarin/DamagedBytes.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

using namespace zerrant;
using platform::testsupport::thrownError;
using zerrant::testsupport::expectDamageEndsInErrorOrValue;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first whatever the byte order of the machine: 0x4E2D becomes 2D 4E 00 00.
void appendU32(Bytes& out, uint32_t v)
{
    for (int s = 0; s < 32; s += 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}
// The bit pattern is written unchanged, so a float that is read and written again gives identical
// bytes; the round-trip test compares blocks on that basis.
void appendFloat(Bytes& out, float v) { appendU32(out, std::bit_cast<uint32_t>(v)); }
void appendText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
// The prefix is a single byte and counts bytes, not characters: "hǎo" is written with length 4. A
// text above 255 bytes would get a wrapped length, so test readings have to stay shorter.
void appendShortString(Bytes& out, const std::string& text)
{
    out.push_back(static_cast<uint8_t>(text.size()));
    appendText(out, text);
}

// Layout: four bytes of scalar, the count at offset 4, then the readings as short strings. U+4E2D
// with "zhōng" takes 4 + 1 + 1 + 6 = 12 bytes. The scalar is not checked, which lets tests write
// values that are no code point.
Bytes singleRecord(uint32_t scalar, const std::vector<std::string>& readings)
{
    Bytes out;
    appendU32(out, scalar);
    out.push_back(static_cast<uint8_t>(readings.size()));
    for (const auto& r : readings)
        appendShortString(out, r);
    return out;
}

// Layout: a two-byte length, low byte first, the phrase, a count byte and the readings. For 中国
// with "zhōng" the text fills offsets 2 to 7, the count sits at 8, the reading's length at 9 and
// its six bytes end the record at 16. The truncation cases cut at these offsets.
Bytes phraseRecord(const std::string& phrase, const std::vector<std::string>& readings)
{
    Bytes out{static_cast<uint8_t>(phrase.size()), static_cast<uint8_t>(phrase.size() >> 8)};
    appendText(out, phrase);
    out.push_back(static_cast<uint8_t>(readings.size()));
    for (const auto& r : readings)
        appendShortString(out, r);
    return out;
}

Bytes joinedBytes(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes floatBytes(std::initializer_list<float> values)
{
    Bytes out;
    for (float v : values)
        appendFloat(out, v);
    return out;
}

// One record is 4 + 4 * 4 = 20 bytes, with the scores in the state order begin, middle, end,
// single.
Bytes emitRecord(uint32_t scalar, float b, float m, float e, float s)
{
    Bytes out;
    appendU32(out, scalar);
    for (float v : {b, m, e, s})
        appendFloat(out, v);
    return out;
}

// A read that succeeds gives "(no error)", so a check that stops firing shows up as a plain
// mismatch of names.
std::string truncationName(const std::function<void()>& read)
{
    const auto error = thrownError<MandarinPinyinDict::LoadError>(read);
    return error ? error->message() : "(no error)";
}

} // namespace

// --- pinyin dictionaries

TEST(MandarinPinyinDict, ReadsRecordsLaterOnesWinning)
{
    const Bytes singles = joinedBytes({singleRecord(0x4E2D, {"zhōng", "zhòng"}), singleRecord(0x597D, {"hǎo"}),
        singleRecord(0x597D, {"hào", ""}), singleRecord(0xFFFFFFFF, {})});
    const auto parsedSingles = MandarinPinyinDict::parseSingles(singles);
    // Four records leave three entries, because U+597D occurs twice and its later readings replace
    // the earlier ones. 0xFFFFFFFF is no code point and is still kept as a key: this reader does
    // not check scalars, while the jieba emit table does.
    EXPECT_EQ(parsedSingles.size(), 3u);
    EXPECT_EQ(parsedSingles.at(0x4E2D), (std::vector<std::string>{"zhōng", "zhòng"}));
    EXPECT_EQ(parsedSingles.at(0x597D), (std::vector<std::string>{"hào", ""}));
    EXPECT_TRUE(parsedSingles.at(0xFFFFFFFF).empty());

    const Bytes phrases = joinedBytes({phraseRecord("中国", {"zhōng", "guó"}), phraseRecord("一二三四", {}),
        phraseRecord("中国", {"zhōng", "guo"})});
    const MandarinPinyinDict dict(MandarinPinyinDict::parsePhrases(phrases), parsedSingles);
    EXPECT_EQ(dict.phrases.at("中国"), (std::vector<std::string>{"zhōng", "guo"}));
    EXPECT_TRUE(dict.phrases.at("一二三四").empty());
    EXPECT_EQ(dict.maxPhraseCharCount, 4) << "characters, not bytes";

    const MandarinPinyinDict empty(MandarinPinyinDict::parsePhrases({}), MandarinPinyinDict::parseSingles({}));
    EXPECT_TRUE(empty.phrases.empty());
    EXPECT_TRUE(empty.singles.empty());
    // The longest phrase counts as one character even when there are none, so the value never
    // drops to 0.
    EXPECT_EQ(empty.maxPhraseCharCount, 1);
}

TEST(MandarinPinyinDict, NamesEveryTruncation)
{
    const Bytes one = singleRecord(0x4E2D, {"zhōng"});
    // The count byte at offset 4 now promises two readings while the data still ends after the
    // first.
    const Bytes twoAnnounced = [&] {
        Bytes b = one;
        b[4] = 2;
        return b;
    }();
    const Bytes phrase = phraseRecord("中国", {"zhōng"});
    struct Case {
        const char* what;
        std::function<void()> read;
        const char* name;
    };
    // Each case stops the reader at a different field, and the name tells which. The phrase record
    // is 16 bytes long: its first 8 end before the count byte, its first 9 end before the
    // reading's length, and dropping the last byte cuts the reading itself. "\xED\xA0\x80" has the
    // shape of a three-byte character but encodes the surrogate U+D800, which UTF-8 forbids.
    const std::vector<Case> cases{
        {"4-byte singles", [] { MandarinPinyinDict::parseSingles(Bytes{1, 2, 3, 4}); }, "singles"},
        {"second reading missing", [&] { MandarinPinyinDict::parseSingles(twoAnnounced); }, "singles pinyin"},
        {"reading cut", [&] { MandarinPinyinDict::parseSingles(Bytes(one.begin(), one.end() - 1)); }, "singles pinyin payload"},
        {"reading not UTF-8", [] { MandarinPinyinDict::parseSingles(singleRecord(0x4E2D, {"\xFF"})); }, "singles pinyin utf8"},
        {"2-byte phrases", [] { MandarinPinyinDict::parsePhrases(Bytes{6, 0}); }, "phrases"},
        {"no count byte", [&] { MandarinPinyinDict::parsePhrases(Bytes(phrase.begin(), phrase.begin() + 8)); }, "phrases payload"},
        {"phrase not UTF-8", [] { MandarinPinyinDict::parsePhrases(phraseRecord("\xC3(", {})); }, "phrases utf8"},
        {"reading length missing", [&] { MandarinPinyinDict::parsePhrases(Bytes(phrase.begin(), phrase.begin() + 9)); }, "phrases pinyin"},
        {"reading cut", [&] { MandarinPinyinDict::parsePhrases(Bytes(phrase.begin(), phrase.end() - 1)); }, "phrases pinyin payload"},
        {"phrase reading not UTF-8", [] { MandarinPinyinDict::parsePhrases(phraseRecord("中", {"\xED\xA0\x80"})); }, "phrases pinyin utf8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(truncationName(c.read), c.name) << c.what;
    EXPECT_STREQ(MandarinPinyinDict::LoadError::truncated("singles").what(), "Mandarin G2P dict singles is truncated");
}

TEST(MandarinPinyinDict, FilesReadSinglesFirst)
{
    platform::testsupport::TemporaryFolder folder;
    platform::writeFileAtomically(folder.path() / "s.bin", singleRecord(0x4E2D, {"zhōng"}));
    platform::writeFileAtomically(folder.path() / "p.bin", phraseRecord("中国", {"zhōng", "guó"}));
    const MandarinPinyinDict dict(folder.path() / "s.bin", folder.path() / "p.bin");
    EXPECT_EQ(dict.singles.size(), 1u);
    EXPECT_EQ(dict.maxPhraseCharCount, 2);
    platform::writeFileAtomically(folder.path() / "bad.bin", Bytes{1});
    // Both files are unusable here, one malformed and one absent. Getting the LoadError and not a
    // FileError shows that the singles are parsed before the phrases are opened.
    EXPECT_TRUE(thrownError<MandarinPinyinDict::LoadError>(
        [&] { MandarinPinyinDict(folder.path() / "bad.bin", folder.path() / "missing.bin"); }));
    EXPECT_TRUE(thrownError<platform::FileError>(
        [&] { MandarinPinyinDict(folder.path() / "s.bin", folder.path() / "missing.bin"); }));
}

TEST(MandarinPinyinDict, DamagedFiles)
{
    const Bytes singles = joinedBytes({singleRecord(0x4E2D, {"zhōng", "zhòng"}), singleRecord(0x597D, {"hǎo", "hào"})});
    expectDamageEndsInErrorOrValue<MandarinPinyinDict::LoadError>(singles, [](const Bytes& b) { MandarinPinyinDict::parseSingles(b); });
    const Bytes phrases = joinedBytes({phraseRecord("中国", {"zhōng", "guó"}), phraseRecord("你好", {"nǐ", "hǎo"})});
    // Building the dictionary as well takes the phrases that survive the damage through the search
    // for the longest one.
    expectDamageEndsInErrorOrValue<MandarinPinyinDict::LoadError>(phrases, [](const Bytes& b) {
        MandarinPinyinDict(MandarinPinyinDict::parsePhrases(b), {});
    });
}

// --- jieba tables and segmenter

namespace {

// Scores are logarithms in the order begin, middle, end, single. A word can only open with begin
// or single, so the other two get -1e30, low enough that no sum of ordinary scores makes up for
// it.
Bytes jiebaStartBlock() { return floatBytes({-0.5f, -1e30f, -1e30f, -1.0f}); }
Bytes jiebaTransBlock()
{
    // Four rows of four, the row being the state left and the column the state entered. Begin and
    // middle may go on to middle or end; end and single may go on to begin or single.
    return floatBytes({-1e30f, -1.0f, -0.5f, -1e30f, -1e30f, -1.0f, -0.5f, -1e30f, -0.5f, -1e30f, -1e30f, -1.0f, -0.5f,
        -1e30f, -1e30f, -1.0f});
}

std::vector<std::string> jiebaCut(const MandarinJiebaHmmTables& tables, const std::string& text)
{
    return MandarinJiebaHmm(tables).cut(text);
}

} // namespace

TEST(MandarinJiebaHmmTables, ParsesAndRoundTrips)
{
    const Bytes emit = joinedBytes({emitRecord(0x597D, -1, -2, -3, -4), emitRecord(0x4E2D, -5, -6, -7, -8),
        emitRecord(0x10FFFF, 0, 0, 0, 0), emitRecord(0x4E2D, -1.5f, -2.5f, -3.5f, -4.5f)});
    const MandarinJiebaHmmTables tables(jiebaStartBlock(), jiebaTransBlock(), emit);
    // The stored values are doubles made from floats. -0.5 is exact in both, so plain equality
    // holds, as it does for the halves in the emit rows.
    EXPECT_EQ(tables.start[0], -0.5);
    EXPECT_EQ(tables.trans[0][2], -0.5);
    EXPECT_EQ(tables.trans[3][0], -0.5);
    EXPECT_EQ(tables.emit.size(), 3u);
    EXPECT_EQ(tables.emit.at("中"), (MandarinJiebaHmmTables::Row{-1.5, -2.5, -3.5, -4.5})) << "the later record wins";

    const auto written = tables.serialized();
    EXPECT_EQ(written.start, jiebaStartBlock());
    EXPECT_EQ(written.trans, jiebaTransBlock());
    // Four records went in and three come out, since the first one for U+4E2D was replaced.
    // Sorting makes the output independent of the order in which the records were read.
    EXPECT_EQ(written.emit, joinedBytes({emitRecord(0x4E2D, -1.5f, -2.5f, -3.5f, -4.5f), emitRecord(0x597D, -1, -2, -3, -4),
                                emitRecord(0x10FFFF, 0, 0, 0, 0)}))
        << "sorted by scalar";
    EXPECT_EQ(MandarinJiebaHmmTables(written.start, written.trans, written.emit), tables);

    platform::testsupport::TemporaryFolder folder;
    platform::writeFileAtomically(folder.path() / "jieba_hmm_start.bin", written.start);
    platform::writeFileAtomically(folder.path() / "jieba_hmm_trans.bin", written.trans);
    // The emit file is written only after this check, so a folder with two of the three tables has
    // to fail as a file error and not load with an empty table.
    EXPECT_TRUE(thrownError<platform::FileError>([&] { MandarinJiebaHmmTables::load(folder.path()); }));
    platform::writeFileAtomically(folder.path() / "jieba_hmm_emit.bin", written.emit);
    EXPECT_EQ(MandarinJiebaHmmTables::load(folder.path()), tables);
}

TEST(MandarinJiebaHmmTables, RefusesWrongSizesAndScalars)
{
    using Error = MandarinJiebaHmmTables::LoadError;
    const auto error = [](const Bytes& start, const Bytes& trans, const Bytes& emit) {
        const auto e = thrownError<Error>([&] { MandarinJiebaHmmTables(start, trans, emit); });
        return e ? std::string(e->what()) : std::string("(no error)");
    };
    Bytes start15 = jiebaStartBlock();
    start15.pop_back();
    Bytes trans65 = jiebaTransBlock();
    trans65.push_back(0);
    // Sizes are checked in the order start, trans, emit. All three are wrong here and start is
    // reported; the next two lines mend one table at a time to bring out the following check.
    EXPECT_EQ(error(start15, trans65, Bytes(21)), "Jieba HMM table start has size 15 bytes, expected 16");
    EXPECT_EQ(error(jiebaStartBlock(), trans65, Bytes(21)), "Jieba HMM table trans has size 65 bytes, expected 64");
    EXPECT_EQ(error(jiebaStartBlock(), jiebaTransBlock(), Bytes(21)), "Jieba HMM table emit (size not a multiple of 20) is truncated");
    // Surrogates and values above U+10FFFF are not characters and cannot become the UTF-8 keys of
    // the emit map. These two records have the right size, so only the scalar check can refuse
    // them.
    EXPECT_EQ(error(jiebaStartBlock(), jiebaTransBlock(), emitRecord(0xD800, 0, 0, 0, 0)), "Jieba HMM table emit codepoint U+D800 is truncated");
    EXPECT_EQ(error(jiebaStartBlock(), jiebaTransBlock(), emitRecord(0x110000, 0, 0, 0, 0)), "Jieba HMM table emit codepoint U+110000 is truncated");
    const auto size = thrownError<Error>([&] { MandarinJiebaHmmTables(start15, jiebaTransBlock(), {}); });
    ASSERT_TRUE(size);
    EXPECT_EQ(size->kind(), MandarinJiebaHmmTablesLoadErrorKind::wrongSize);
    EXPECT_EQ(size->message(), "start");
    EXPECT_EQ(size->expected(), 16);
    EXPECT_EQ(size->actual(), 15);
}

TEST(MandarinJiebaHmmTables, DamagedFiles)
{
    const Bytes emit = joinedBytes({emitRecord(0x4E2D, -1, -2, -3, -4), emitRecord(0x56FD, -1, -2, -3, -4)});
    // Damage in a score passes the size and scalar checks, so the segmenter has to cope with the
    // result. Flipping 0x40 in the top byte of -1.0f, for instance, turns BF800000 into FF800000,
    // which is minus infinity.
    expectDamageEndsInErrorOrValue<MandarinJiebaHmmTables::LoadError>(emit, [](const Bytes& b) {
        MandarinJiebaHmm(MandarinJiebaHmmTables(jiebaStartBlock(), jiebaTransBlock(), b)).cut("中国中");
    });
    // Each shorter prefix fails on its size, while the flips keep all 16 bytes and therefore
    // parse; the required failures come from the prefixes alone.
    expectDamageEndsInErrorOrValue<MandarinJiebaHmmTables::LoadError>(
        jiebaStartBlock(), [](const Bytes& b) { MandarinJiebaHmmTables(b, jiebaTransBlock(), {}); });
}

TEST(MandarinJiebaHmm, CutsIntoWords)
{
    // Two-character words are likely: begin favours start, end follows begin.
    const auto row = [](double b, double m, double e, double s) { return MandarinJiebaHmmTables::Row{b, m, e, s}; };
    // The emissions pull each character to one place: 我 to single, 喜 to begin and 欢 to end, each
    // at -0.1 there and -5 or worse elsewhere.
    const MandarinJiebaHmmTables tables(row(-0.5, -1e9, -1e9, -1.0),
        {row(-1e9, -1.0, -0.5, -1e9), row(-1e9, -1.0, -0.5, -1e9), row(-0.5, -1e9, -1e9, -1.0), row(-0.5, -1e9, -1e9, -1.0)},
        {{"我", row(-5, -9, -9, -0.1)}, {"喜", row(-0.1, -9, -9, -5)}, {"欢", row(-9, -9, -0.1, -5)}});
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // The best path for 我喜欢 is single, begin, end: -1.0 - 0.1 for 我, -0.5 - 0.1 for 喜 and -0.5 -
    // 0.1 for 欢, -2.3 in all. A cut follows each end or single, which gives 我 and 喜欢.
    for (const Case& c : std::initializer_list<Case>{
             {"", {}},
             {"喜", {"喜"}},
             {"我喜欢", {"我", "喜欢"}},
             {"喜欢我", {"喜欢", "我"}},
             {"我我", {"我", "我"}},
         }) {
        EXPECT_EQ(jiebaCut(tables, c.text), c.words) << c.text;
    }
    // Empty tables: one character without consulting them.
    EXPECT_EQ(jiebaCut({}, "中"), (std::vector<std::string>{"中"}));
}

TEST(MandarinJiebaHmm, TiesAndUnknownCharacters)
{
    const auto row = [](double b, double m, double e, double s) { return MandarinJiebaHmmTables::Row{b, m, e, s}; };
    // Unknown characters score alike in every state: at the last character
    // end and single tie (end wins), and each predecessor tie keeps the one
    // listed first (end takes begin over middle, begin takes single).
    const MandarinJiebaHmmTables flat(row(0, 0, 0, 0), {row(0, 0, 0, 0), row(0, 0, 0, 0), row(0, 0, 0, 0), row(0, 0, 0, 0)}, {});
    EXPECT_EQ(jiebaCut(flat, "甲乙"), (std::vector<std::string>{"甲乙"}));
    // Traced backwards: 丙 is end, its predecessor tie goes to begin for 乙, and the tie before that
    // goes to single for 甲. Changing the order in which predecessors are compared would change
    // this cut.
    EXPECT_EQ(jiebaCut(flat, "甲乙丙"), (std::vector<std::string>{"甲", "乙丙"}));
    // Equal emissions: start and trans decide.
    const MandarinJiebaHmmTables singles(row(-1, -1e9, -1e9, 0),
        {row(-1, -1, -1, -1), row(-1, -1, -1, -1), row(-1, -1, -1, -1), row(-1, -1, -1, 0)},
        {{"甲", row(0, 0, 0, 0)}, {"乙", row(0, 0, 0, 0)}, {"丙", row(0, 0, 0, 0)}});
    // Staying in single costs 0 from start to finish, while any other path pays at least 1, so
    // each character stands alone.
    EXPECT_EQ(jiebaCut(singles, "甲乙丙"), (std::vector<std::string>{"甲", "乙", "丙"}));
    EXPECT_EQ(JiebaHmmStates::fromRawValue(4), std::nullopt);
    // The raw values are the row and column numbers of the tables, with end at index 2, so
    // renumbering the states would read the wrong scores.
    EXPECT_EQ(JiebaHmmStates::fromRawValue(2), JiebaHmmState::end);
}

// --- polyphone catalogue

TEST(MandarinPolyphoneCatalog, ParsesLinesAndSortsLabels)
{
    // The text mixes line endings, tabs, repeated spaces, indented comments and a leading
    // ideographic space, all of which have to vanish. Only the first separator splits a line, so
    // the rest of the 乐 line stays one label with a space inside.
    const MandarinPolyphoneCatalog catalog(
        "# comment\r\n   # indented comment\r中 ㄓㄨㄥ\n\n中\tㄓㄨㄥˋ\r\n中 ㄓㄨㄥ\n行  ㄒㄧㄥˊ \n行 ㄏㄤˊ\n乐 ㄌㄜˋ ㄩㄝˋ\n\u3000得 ㄉㄜ˙");
    EXPECT_EQ(catalog.chars, (std::vector<std::string>{"中", "行", "乐", "得"}));
    // A label's index is its place in this sorted list, not in the file. ㄉㄜ˙ comes from the last
    // line and still gets 0, so one added label can shift the indices of others.
    EXPECT_EQ(catalog.labels, (std::vector<std::string>{"ㄉㄜ˙", "ㄌㄜˋ ㄩㄝˋ", "ㄏㄤˊ", "ㄒㄧㄥˊ", "ㄓㄨㄥ", "ㄓㄨㄥˋ"}));
    EXPECT_EQ(catalog.candidatesByChar.at("中"), (std::vector<int>{4, 5})) << "a repeated line adds no index";
    EXPECT_EQ(catalog.candidatesByChar.at("行"), (std::vector<int>{3, 2})) << "file order, sorted indices";
    EXPECT_EQ(catalog.candidatesByChar.at("得"), (std::vector<int>{0})) << "the last line's label sorts first";
    EXPECT_EQ(catalog.charIndex.at("乐"), 2);
    EXPECT_EQ(catalog.candidates("国"), nullptr);
    EXPECT_EQ(catalog.label(-1), std::nullopt);
    // Six labels have the indices 0 to 5, so 6 is the first one past the end.
    EXPECT_EQ(catalog.label(6), std::nullopt);
    EXPECT_EQ(catalog.toneNumberedLabel(3), "ㄒㄧㄥ2");
    EXPECT_TRUE(MandarinPolyphoneCatalog("").labels.empty());
    EXPECT_TRUE(MandarinPolyphoneCatalog("#\n\r\n  \t\n").chars.empty());
}

TEST(MandarinPolyphoneCatalog, RefusesMalformedLines)
{
    // An ideographic space is trimmed at the ends of a line but does not separate columns, so the
    // second case has no label. One bad line refuses the whole text, as the last case shows with a
    // good line before it. The message quotes the line after trimming.
    for (const auto& [text, message] : std::initializer_list<std::pair<const char*, const char*>>{
             {"中", "expected '<hanzi><sep><bopomofo>', got '中'"},
             {"中\u3000ㄓㄨㄥ", "expected '<hanzi><sep><bopomofo>', got '中\u3000ㄓㄨㄥ'"},
             {"中国 ㄓㄨㄥ", "expected single hanzi in column 1, got '中国'"},
             {"中 \u3000", "expected '<hanzi><sep><bopomofo>', got '中'"}, // the label trims away
             {"行 ㄒㄧㄥˊ\n好", "expected '<hanzi><sep><bopomofo>', got '好'"},
         }) {
        const auto error = thrownError<MandarinPolyphoneCatalog::LoadError>([&] { MandarinPolyphoneCatalog{text}; });
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(std::string(error->what()), std::string("POLYPHONIC_CHARS.txt parse error: ") + message);
    }
}

TEST(MandarinPolyphoneCatalog, ToneNumbers)
{
    // Only a mark at the end counts: ˊ gives 2, ˇ 3, ˋ 4 and ˙ 5, and the digit takes its place.
    // Without one the label gets a 1, and so does ˙ㄉㄜ, whose leading dot is left alone. An empty
    // label stays empty.
    for (const auto& [label, numbered] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ㄓㄨㄥˋ", "ㄓㄨㄥ4"}, {"ㄓㄨㄥ", "ㄓㄨㄥ1"}, {"ㄉㄜ˙", "ㄉㄜ5"}, {"ㄏㄤˊ", "ㄏㄤ2"},
             {"ㄏㄠˇ", "ㄏㄠ3"}, {"˙ㄉㄜ", "˙ㄉㄜ1"}, {"", ""},
         })
        EXPECT_EQ(MandarinPolyphoneCatalog::toneNumbered(label), numbered) << label;
}

TEST(MandarinPolyphoneCatalog, DamagedFiles)
{
    const std::string text = "# g2pW labels\n中 ㄓㄨㄥ\r\n中 ㄓㄨㄥˋ\n行\tㄒㄧㄥˊ\n行 ㄏㄤˊ\n";
    expectDamageEndsInErrorOrValue<MandarinPolyphoneCatalog::LoadError>(Bytes(text.begin(), text.end()), [](const Bytes& b) {
        const MandarinPolyphoneCatalog catalog(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        // Text that still parses must leave the catalogue consistent: each candidate index has to
        // name an existing label, or a later lookup would come back empty.
        for (const auto& [character, indices] : catalog.candidatesByChar)
            for (int index : indices)
                ASSERT_TRUE(catalog.label(index));
    });
}

// --- BERT tokenizer

namespace {

// The second argument is only a name for messages, as in "BERT vocab at vocab.txt is empty"; the
// content comes from the string.
MandarinBertTokenizer bertTokenizer(const std::string& vocab)
{
    return MandarinBertTokenizer::parse(vocab, "vocab.txt");
}

std::string missingBertToken(const std::string& vocab)
{
    const auto error = thrownError<MandarinBertTokenizer::LoadError>([&] { bertTokenizer(vocab); });
    return error ? std::string(error->what()) : "(no error)";
}

} // namespace

TEST(MandarinBertTokenizer, ReadsOneTokenPerLine)
{
    const auto lf = bertTokenizer("[PAD]\n[UNK]\n[CLS]\n[SEP]\n\n中\n国\n");
    const auto crlf = bertTokenizer("[PAD]\r\n[UNK]\r\n[CLS]\r\n[SEP]\r\n\r\n中\r\n国");
    // The id is the line number counted from 0, so 国 on the seventh line is 6. A final newline
    // adds no token: one text has it, the other does not, and both give seven entries.
    EXPECT_EQ(lf.vocab(), crlf.vocab());
    EXPECT_EQ(lf.vocab().at(""), 4) << "an empty inner line is a token";
    EXPECT_EQ(lf.vocab().at("国"), 6);
    EXPECT_EQ(lf.vocab().size(), 7u);
    EXPECT_EQ(lf.padId(), 0);
    EXPECT_EQ(lf.unkId(), 1);
    EXPECT_EQ(lf.clsId(), 2);
    EXPECT_EQ(lf.sepId(), 3);
    EXPECT_EQ(bertTokenizer("[PAD]\n[UNK]\n[CLS]\n[SEP]\n中\n中").vocab().at("中"), 5) << "the last line wins";

    EXPECT_EQ(missingBertToken("[CLS]\n[SEP]\n[UNK]"), "BERT vocab is missing required special token '[PAD]'");
    // With all four special tokens absent [CLS] is named, so it is looked up first. A lone newline
    // gets the same answer, while a text of zero bytes has its own error.
    EXPECT_EQ(missingBertToken("a\nb"), "BERT vocab is missing required special token '[CLS]'");
    EXPECT_EQ(missingBertToken("\n"), "BERT vocab is missing required special token '[CLS]'");
    const auto empty = thrownError<MandarinBertTokenizer::LoadError>([] { bertTokenizer(""); });
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty->what(), "BERT vocab at vocab.txt is empty");

    platform::testsupport::TemporaryFolder folder;
    platform::writeFileAtomically(folder.path() / "vocab.txt", std::string("[PAD]\n[UNK]\n\xFF\n"));
    // This vocabulary also lacks [CLS] and [SEP], so the FileError shows that the encoding is
    // checked before the tokens are.
    EXPECT_TRUE(thrownError<platform::FileError>([&] { MandarinBertTokenizer::load(folder.path() / "vocab.txt"); }));
    platform::writeFileAtomically(folder.path() / "vocab.txt", std::string("[PAD]\n[UNK]\n[CLS]\n[SEP]\n"));
    EXPECT_EQ(MandarinBertTokenizer::load(folder.path() / "vocab.txt").sepId(), 3);
}

TEST(MandarinBertTokenizer, EncodesOneTokenPerCharacter)
{
    const auto t = bertTokenizer("[PAD]\n[UNK]\n[CLS]\n[SEP]\n中\n国");
    const auto none = t.encode({}, 4);
    EXPECT_EQ(none, (MandarinBertTokenizer::Encoded{{2, 3, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, {}}));
    const auto some = t.encode({"中", "好", "国"}, 6);
    // The ids are [CLS], 中, [UNK] for the unlisted 好, 国, [SEP] and one [PAD]; the mask is 1 up to
    // [SEP]. The last list gives each character's position in the ids, shifted by one because
    // [CLS] comes first.
    EXPECT_EQ(some, (MandarinBertTokenizer::Encoded{{2, 4, 1, 5, 3, 0}, {1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 3}}));

    const auto long600 = t.encode(std::vector<std::string>(600, "中"), 512);
    EXPECT_EQ(long600.inputIds.size(), 512u);
    EXPECT_EQ(long600.inputIds.back(), t.sepId());
    EXPECT_EQ(std::count(long600.inputIds.begin(), long600.inputIds.end(), t.padId()), 0);
    // [CLS] and [SEP] take two of the 512 places, which leaves 510. Characters past that are
    // dropped and get no position, so a caller cannot assume one for each character passed in.
    // With a length of 2 no character fits at all.
    ASSERT_EQ(long600.tokenPositionForChar.size(), 510u);
    EXPECT_EQ(long600.tokenPositionForChar.front(), 1);
    EXPECT_EQ(long600.tokenPositionForChar.back(), 510);
    EXPECT_EQ(t.encode({"中"}, 2).inputIds, (std::vector<int32_t>{2, 3}));
}

TEST(MandarinBertTokenizer, DamagedFiles)
{
    const std::string vocab = "[PAD]\n[UNK]\n[CLS]\n[SEP]\n中\r\n国\n";
    expectDamageEndsInErrorOrValue<MandarinBertTokenizer::LoadError>(Bytes(vocab.begin(), vocab.end()), [](const Bytes& b) {
        const auto t = bertTokenizer(std::string(b.begin(), b.end()));
        // Encoding uses the special ids, so a vocabulary that got through damaged must still have
        // them. Prefixes of up to 22 bytes lack a complete [SEP] line and fail; from 23 bytes on
        // all four tokens are present.
        t.encode({"中", "国"}, 8);
    });
}
