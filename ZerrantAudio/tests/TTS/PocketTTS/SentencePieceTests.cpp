/*
 * Tests the reader for SentencePiece model files and the tokenizer built on it. Hand-written
 * protobuf bytes cover malformed and skipped fields, a small vocabulary covers the Viterbi search
 * and its fallback, and random damage checks that parsing ends in a value or a ParseError. The
 * last test trains a real unigram model with the command-line tools and compares pieces, scores
 * and ids with theirs. Random input comes from fixed seeds, so a failure can be repeated.
 */
#include "ZerrantAudio/TTS/PocketTTS/SentencePieceTokenizer.h"

#include "PocketTinyPack.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

using namespace zerrant;
using SentencePieceProto::ParseError;
using SentencePieceProto::ParseErrorKind;
namespace pocketTiny = zerrant::testsupport::PocketTinyPack;

namespace {

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Wraps a body as field 1, length-delimited. The length is written as a single byte, which is a
// valid varint only below 128, so bodies must stay shorter than that.
std::string piece(const std::string& body) { return "\x0a" + std::string(1, char(body.size())) + body; }

// The kind of the ParseError, or nothing when the data parses.
std::optional<ParseErrorKind> parseFault(const std::string& data)
{
    auto error = platform::testsupport::thrownError<ParseError>([&] { SentencePieceProto::parsePieces(bytes(data)); });
    return error ? std::optional(error->kind()) : std::nullopt;
}

// Builds a tokenizer in which a piece's id is its position in the list.
SentencePieceTokenizer tokenizer(const std::vector<std::pair<std::string, float>>& pieces)
{
    return SentencePieceTokenizer(bytes(pocketTiny::tokenizerModel(pieces)));
}

// Runs one of the SentencePiece command-line tools (Debian's sentencepiece
// package) to its end; true when it exited with 0.
bool runSentencePieceTool(const std::string& tool, std::vector<std::string> arguments)
{
    const auto process = platform::ChildProcess::launch({"/usr/bin/" + tool, std::move(arguments), {}});
    return process->wait() == platform::ProcessTermination {platform::ProcessTermination::Reason::exit, 0};
}

// Sentences of made-up words over a dozen syllables, one accented.
std::string sentencePieceSentences(std::mt19937& pick, int count)
{
    // The number of entries has to match the modulus used to pick one below.
    const char* syllables[] = {"ka", "lo", "mi", "tur", "sen", "vo", "ple", "dra", "qu", "ix", "\u00e9", "zu", "an", "re"};
    std::string text;
    for (int line = 0; line < count; ++line) {
        // Three to nine words of one to three syllables. The counts are drawn once in the loop
        // header; a draw in the condition would change the limit on each turn. The generator is
        // passed by reference, so a second call continues the sequence and gives other sentences.
        for (int word = 0, words = 3 + int(pick() % 7); word < words; ++word) {
            text += word ? " " : "";
            for (int s = 0, length = 1 + int(pick() % 3); s < length; ++s)
                text += syllables[pick() % 14];
        }
        text += "\n";
    }
    return text;
}

std::vector<std::string> sentencePieceLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(SentencePieceProto, MalformedFilesEndInTheirError)
{
    // A varint has at most ten bytes, and a high bit means that another follows. Ten such bytes
    // are therefore invalid in themselves, not merely cut short.
    const std::string tenHighBits(10, char(0x80));
    // A tag byte is the field number times eight plus the wire type: 0x0b is field 1 with type 3,
    // a group start, and 0x15 is field 2 with type 5, four bytes. Some literals are split because
    // a hex escape would otherwise swallow a following letter such as a or b.
    const struct {
        const char* what;
        // In two rows more bytes follow the piece, enough to complete the cut field. They must
        // still fail, because a field may not read beyond the piece that contains it.
        std::string data;
        ParseErrorKind kind;
    } rows[] = {
        {"group start at the top", "\x0b", ParseErrorKind::invalidData},
        {"group end at the top", "\x0c", ParseErrorKind::invalidData},
        {"wire type 6", "\x0e", ParseErrorKind::invalidData},
        {"wire type 7", "\x0f", ParseErrorKind::invalidData},
        {"group inside a piece", piece("\x1b"), ParseErrorKind::invalidData},
        {"tenth varint byte with its high bit", "\x18" + tenHighBits, ParseErrorKind::invalidData},
        {"cut in a tag", "\x80", ParseErrorKind::unexpectedEnd},
        {"cut in a varint", "\x18\x80", ParseErrorKind::unexpectedEnd},
        {"varint missing", "\x18", ParseErrorKind::unexpectedEnd},
        {"cut in a length-delimited field", "\x12\x05" "ab", ParseErrorKind::unexpectedEnd},
        {"cut in an 8-byte field", "\x21" "abc", ParseErrorKind::unexpectedEnd},
        {"cut in a 4-byte field", "\x2d" "ab", ParseErrorKind::unexpectedEnd},
        {"piece longer than the file", "\x0a\x10" "abc", ParseErrorKind::unexpectedEnd},
        {"field past its piece's end", piece("\x0a\x05" "a") + "bcdef", ParseErrorKind::unexpectedEnd},
        {"score past its piece's end", piece("\x15" "ab") + "cd", ParseErrorKind::unexpectedEnd},
        {"length beyond 63 bits", "\x12\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", ParseErrorKind::unexpectedEnd},
        {"piece text not UTF-8", piece("\x0a\x01\xff"), ParseErrorKind::invalidUtf8},
        {"overlong UTF-8", piece("\x0a\x02\xc0\xaf"), ParseErrorKind::invalidUtf8},
    };
    for (const auto& row : rows)
        EXPECT_EQ(parseFault(row.data), row.kind) << row.what;
}

TEST(SentencePieceProto, ReadsPiecesAndSkipsEverythingElse)
{
    using Piece = SentencePieceProto::Piece;
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes; as a plain C string the data would end at the first of
    // them. The four bytes after the tag are 0xbf800000 in little-endian order.
    const std::string score = "\x15\x00\x00\x80\xbf"s; // −1.0
    // The skipped fields cover a varint, a length-delimited, an 8-byte and a 4-byte value, each of
    // which must be passed over at its full width. A piece without text still yields an entry,
    // since dropping it would shift the ids of later pieces.
    const struct {
        const char* what;
        std::string data;
        std::vector<Piece> pieces;
    } rows[] = {
        {"empty file", "", {}},
        {"only skipped fields", "\x10\x05\x1a\x02xy\x21" "12345678\x2d" "abcd", {}},
        {"piece with text and score", piece("\x0a\x01" "a" + score + "\x18\x03"), {{"a", -1.0f}}},
        {"no text, no score", piece("\x18\x02"), {{"", 0.0f}}},
        {"last value wins", piece("\x0a\x01" "a\x0a\x01" "b"), {{"b", 0.0f}}},
        {"field 1 as varint is skipped", "\x08\x07" + piece("\x0a\x01" "c"), {{"c", 0.0f}}},
        {"text field as varint is skipped", piece("\x08\x01\x0a\x01" "d"), {{"d", 0.0f}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SentencePieceProto::parsePieces(bytes(row.data)), row.pieces) << row.what;
}

TEST(SentencePieceTokenizer, ViterbiSearchAndFallback)
{
    const std::vector<std::pair<std::string, float>> vocabulary {{"\u2581", -1.0f}, {"a", -1.0f}, {"b", -1.0f}, {"\u2581a", -1.0f},
        {"\u2581ab", -2.0f}, {"x", -1.0f}, {"x", -3.0f}, {"<unk>", -1.0f}, {"\t", -1.0f}};
    const auto t = tokenizer(vocabulary);
    EXPECT_EQ(t.maxPieceLength(), 5);
    // Of two equal pieces the later id is kept, although the earlier one has the better score.
    EXPECT_EQ(t.pieceToId().at("x"), 6);
    // A word mark is put before the text and spaces become marks, so "a b" is searched as ▁a▁b.
    // For "ab" the piece ▁ab scores -2, as does ▁a plus b, while three single pieces score -3. One
    // uncovered character sends the whole text to the fallback, which looks up each character
    // alone and drops those without a piece.
    const struct {
        const char* text;
        std::vector<int64_t> ids;
    } rows[] = {
        {"", {}},
        {" ", {0, 0}},
        {"a b", {3, 0, 2}},                     // ▁a ▁ b
        {"ab", {4}},                            // ▁ab ties with ▁a+b: the longer last piece
        {"ba", {0, 2, 1}},
        {"x", {0, 6}},                          // the later duplicate
        {"<unk>", {0, 7}},                      // control texts match literally
        {"a\tb", {3, 8, 2}},                    // tabs are not spaces
        {"a\u20acb", {0, 1, 2}},                // € uncovered: per-scalar, ▁a unused
        {"\xff", {0}},                          // ill-formed input reads as U+FFFD
    };
    for (const auto& row : rows)
        EXPECT_EQ(t.encode(row.text), row.ids) << row.text;
    // With no vocabulary the text encodes to nothing and does not raise an error.
    EXPECT_TRUE(tokenizer({}).encode("abc").empty());
    EXPECT_EQ(tokenizer({}).maxPieceLength(), 0);
}

TEST(SentencePieceTokenizer, ReadsAGeneratedModelAndSurvivesDamage)
{
    // Pieces of a realistic shape: word starts, multi-byte letters, scores
    // of every sign and size.
    std::mt19937 pick(7);
    const char* syllables[] = {"ka", "lo", "mi", "tur", "sen", "vo", "ple", "dra", "qu", "ix", "\u00e9", "zu"};
    // The same entries are kept in two types, one for writing the model and one for comparing, so
    // both lists must grow in step.
    std::vector<std::pair<std::string, float>> written{{"<unk>", 0.0f}, {"<s>", 0.0f}, {"</s>", 0.0f}};
    std::vector<SentencePieceProto::Piece> expected{{"<unk>", 0.0f}, {"<s>", 0.0f}, {"</s>", 0.0f}};
    for (int n = 0; n < 400; ++n) {
        std::string text = pick() % 2 ? "\u2581" : "";
        for (int s = 0, count = 1 + int(pick() % 3); s < count; ++s)
            text += syllables[pick() % 12];
        // Scores run from about -100.3 up to zero.
        const float score = -float(pick() % 100000) / 997.0f;
        written.emplace_back(text, score);
        expected.push_back({text, score});
    }
    const auto serialised = pocketTiny::tokenizerModel(written);
    const std::vector<uint8_t> model(serialised.begin(), serialised.end());
    // Generated texts may repeat, so this also shows that duplicates stay in the list in file
    // order.
    EXPECT_EQ(SentencePieceTokenizer(model).pieces(), expected);

    // Every prefix and thousands of flipped bytes: a value or the reader's error.
    std::mt19937 random(11);
    // Swallows only the reader's own error; any other exception escapes and fails the test.
    auto survives = [](std::vector<uint8_t> data) {
        try {
            SentencePieceProto::parsePieces(data);
        } catch (const ParseError&) {
        }
    };
    // Each prefix is copied into a vector of its own, so its end is the end of the buffer and no
    // leftover model bytes follow it.
    for (size_t length = 0; length < model.size(); ++length)
        survives(std::vector<uint8_t>(model.begin(), model.begin() + long(length)));
    // Each round flips a single bit in a fresh copy, so damage does not build up.
    for (int flip = 0; flip < 3000; ++flip) {
        auto damaged = model;
        damaged[random() % damaged.size()] ^= uint8_t(1u << (random() % 8));
        survives(damaged);
    }
}

TEST(SentencePieceTokenizer, ReadsAndEncodesLikeTheRealTrainersModel)
{
    // A unigram model trained here on made-up sentences, with no normalisation
    // but the word-boundary mark, as the reader assumes.
    platform::testsupport::TemporaryFolder folder;
    const auto path = [&](const char* name) { return (folder.path() / name).string(); };
    std::mt19937 pick(5);
    platform::writeFileAtomically(folder.path() / "corpus.txt", sentencePieceSentences(pick, 600));
    // Full character coverage keeps rare letters in the vocabulary, and the identity rule stops
    // the trainer from rewriting the text. A failure ends the test here, as the rest reads the
    // files this step writes.
    ASSERT_TRUE(runSentencePieceTool("spm_train",
        {"--input=" + path("corpus.txt"), "--model_prefix=" + path("model"), "--model_type=unigram", "--vocab_size=150",
            "--character_coverage=1.0", "--normalization_rule_name=identity", "--num_threads=1", "--minloglevel=2"}))
        << "spm_train (Debian's sentencepiece package, which tools/bootstrap installs) failed";
    const auto model = platform::readFileBytes(folder.path() / "model.model");
    const SentencePieceTokenizer tokenizer(model);

    // Its pieces and scores, as the trainer lists them beside the model.
    const auto vocabulary = sentencePieceLines(platform::readFile(folder.path() / "model.vocab"));
    ASSERT_EQ(tokenizer.pieces().size(), vocabulary.size());
    for (size_t id = 0; id < vocabulary.size(); ++id) {
        const auto tab = vocabulary[id].find('\t');
        ASSERT_NE(tab, std::string::npos) << vocabulary[id];
        const auto& piece = tokenizer.pieces()[id];
        EXPECT_EQ(piece.piece, vocabulary[id].substr(0, tab)) << id;
        // The listing is decimal text, so scores are compared with an absolute and a relative
        // margin: for -8 the two add up to 0.00009.
        const float listed = std::stof(vocabulary[id].substr(tab + 1));
        EXPECT_NEAR(piece.score, listed, 1e-5f + 1e-5f * std::abs(listed)) << piece.piece;
        // Holds only while the trainer lists each piece once, because a duplicate would map to its
        // later id.
        EXPECT_EQ(tokenizer.pieceToId().at(piece.piece), int64_t(id));
    }

    // New sentences of the same syllables encode to the trainer's own encoder's ids.
    const auto sentences = sentencePieceSentences(pick, 200);
    platform::writeFileAtomically(folder.path() / "sentences.txt", sentences);
    ASSERT_TRUE(runSentencePieceTool("spm_encode",
        {"--model=" + path("model.model"), "--output_format=id", "--input=" + path("sentences.txt"), "--output=" + path("ids.txt")}));
    const auto texts = sentencePieceLines(sentences);
    const auto expected = sentencePieceLines(platform::readFile(folder.path() / "ids.txt"));
    // The loop indexes both lists together, so a difference in line count must stop the test.
    ASSERT_EQ(texts.size(), expected.size());
    size_t multiScalarPieces = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        std::vector<int64_t> ids;
        std::istringstream line(expected[i]);
        for (int64_t id; line >> id;)
            ids.push_back(id);
        const auto encoded = tokenizer.encode(texts[i]);
        EXPECT_EQ(encoded, ids) << texts[i];
        // The size is in bytes, and the word mark alone takes three, so more than three bytes
        // means more than one character. Short plain pieces such as "ka" are not counted.
        for (const auto id : encoded)
            multiScalarPieces += tokenizer.pieces()[size_t(id)].piece.size() > 3;
    }
    // Requires more than one such piece per sentence on average; otherwise the ids could agree
    // merely because everything was split into single letters.
    EXPECT_GT(multiScalarPieces, texts.size()) << "the model holds pieces longer than a letter";
}
