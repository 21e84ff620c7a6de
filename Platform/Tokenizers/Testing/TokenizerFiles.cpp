/*
 * Builds tokenizer descriptions in memory as JSON, one for byte-level BPE and one for BERT
 * WordPiece, and can write the first to disk. The byte-level builder passes all its merge text
 * through the byte alphabet, so its vocabulary keys and merge parts are spelled alike. The
 * WordPiece builder takes ids from the positions in the vocabulary and refers to them again in its
 * added tokens and its template.
 */
#include "Platform/Tokenizers/Testing/TokenizerFiles.h"

#include "Platform/Tokenizers/ByteLevelAlphabet.h"

#include <fstream>

namespace platform::testsupport {
namespace {

// Reading each char as unsigned gives bytes from 128 up their table index, where a signed char
// would be negative.
std::string byteLevel(const std::string& text)
{
    std::string mapped;
    for (unsigned char byte : text)
        mapped += tokenizers::byteToCharacter(byte);
    return mapped;
}

} // namespace

Json byteLevelTokenizerJson(const std::vector<std::pair<std::string, std::string>>& merges,
    const std::vector<TestAddedToken>& addedTokens)
{
    Json vocab = Json::object();
    for (int byte = 0; byte < 256; ++byte)
        vocab[tokenizers::byteToCharacter(uint8_t(byte))] = byte;
    Json mergeList = Json::array();
    int64_t next = 256;
    for (const auto& [left, right] : merges) {
        // A plain space can separate the parts because a space inside either one has already
        // become U+0120.
        mergeList.push_back(byteLevel(left) + " " + byteLevel(right));
        const auto joined = byteLevel(left + right);
        // Two merges can give the same text, as (a, bc) and (ab, c) do. They share one id, and
        // next does not advance, so the ids stay without gaps.
        if (!vocab.contains(joined))
            vocab[joined] = next++;
    }
    Json added = Json::array();
    for (const auto& token : addedTokens)
        added.push_back({{"id", token.id}, {"content", token.content}, {"single_word", false}, {"lstrip", false},
            {"rstrip", false}, {"normalized", false}, {"special", token.special}});
    // No unknown token is needed: each byte and each joined token has an id, so whatever merging
    // leaves can be looked up.
    return Json{
        {"version", "1.0"},
        {"truncation", nullptr},
        {"padding", nullptr},
        {"added_tokens", added},
        {"normalizer", nullptr},
        {"pre_tokenizer", {{"type", "ByteLevel"}, {"add_prefix_space", false}, {"trim_offsets", true}}},
        {"post_processor", nullptr},
        {"decoder", {{"type", "ByteLevel"}}},
        {"model", {{"type", "BPE"}, {"dropout", nullptr}, {"unk_token", nullptr}, {"vocab", vocab}, {"merges", mergeList}}},
    };
}

Json wordPieceTokenizerJson(const std::vector<std::string>& vocabulary, int64_t maxInputCharactersPerWord)
{
    Json vocab = Json::object();
    Json added = Json::array();
    for (size_t id = 0; id < vocabulary.size(); ++id) {
        const auto& token = vocabulary[id];
        // Assignment overwrites, so a token listed twice ends up with its later id.
        vocab[token] = id;
        if (token == "[PAD]" || token == "[UNK]" || token == "[CLS]" || token == "[SEP]" || token == "[MASK]")
            added.push_back({{"id", id}, {"content", token}, {"single_word", false}, {"lstrip", false},
                {"rstrip", false}, {"normalized", false}, {"special", true}});
    }
    auto special = [&](const std::string& name) {
        // at throws when the name is missing, so the vocabulary must hold both [CLS] and [SEP].
        const auto id = vocab.at(name).get<int64_t>();
        return Json{{"id", name}, {"ids", {id}}, {"tokens", {name}}};
    };
    // In the template the sequence stands between the two special tokens, which is how a reader
    // tells that [CLS] goes in front and [SEP] behind. strip_accents is null, so Tokenizer's
    // reader lets it follow lowercase, and accents are stripped.
    return Json{
        {"version", "1.0"},
        // Ignored by the reader: the runner cuts its own input.
        {"truncation", {{"direction", "Right"}, {"max_length", 128}, {"strategy", "LongestFirst"}, {"stride", 0}}},
        {"padding", {{"strategy", {{"Fixed", 128}}}, {"pad_id", 0}, {"pad_token", "[PAD]"}}},
        {"added_tokens", added},
        {"normalizer", {{"type", "BertNormalizer"}, {"clean_text", true}, {"handle_chinese_chars", true},
                           {"strip_accents", nullptr}, {"lowercase", true}}},
        {"pre_tokenizer", {{"type", "BertPreTokenizer"}}},
        {"post_processor", {{"type", "TemplateProcessing"},
                               {"single", {{{"SpecialToken", {{"id", "[CLS]"}, {"type_id", 0}}}},
                                              {{"Sequence", {{"id", "A"}, {"type_id", 0}}}},
                                              {{"SpecialToken", {{"id", "[SEP]"}, {"type_id", 0}}}}}},
                               {"special_tokens", {{"[CLS]", special("[CLS]")}, {"[SEP]", special("[SEP]")}}}}},
        {"decoder", {{"type", "WordPiece"}, {"prefix", "##"}, {"cleanup", true}}},
        {"model", {{"type", "WordPiece"}, {"unk_token", "[UNK]"}, {"continuing_subword_prefix", "##"},
                      {"max_input_chars_per_word", maxInputCharactersPerWord}, {"vocab", vocab}}},
    };
}

std::filesystem::path writeByteLevelTokenizer(const std::filesystem::path& folder,
    const std::vector<std::pair<std::string, std::string>>& merges,
    const std::vector<TestAddedToken>& addedTokens)
{
    std::filesystem::create_directories(folder);
    const auto path = folder / "tokenizer.json";
    // The stream is a temporary that closes at the end of this statement, so the file is written
    // out before its path is returned. An existing file is replaced.
    std::ofstream(path) << byteLevelTokenizerJson(merges, addedTokens).dump();
    return path;
}

} // namespace platform::testsupport
