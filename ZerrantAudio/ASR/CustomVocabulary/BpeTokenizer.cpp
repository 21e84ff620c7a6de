/*
 * Reads a BPE tokenizer.json into a merge model and a table of added tokens, then turns text into
 * ids. load checks the file section by section and hands the parsed tables to the private
 * constructor. encode calls tokens, which normalises the text and applies the merges, and then
 * looks up each result with idOf. Keys are composed while loading and tokens again after merging,
 * because the added-token lookup compares strings byte for byte.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/BpeTokenizer.h"

#include "ZerrantAudio/ASR/CustomVocabulary/BpeTokenizerError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Tokenizers/BytePairModel.h"
#include "Platform/Values/Json.h"

#include <optional>

namespace zerrant {

namespace fs = std::filesystem;
using platform::Json;

namespace {

const std::string kBpeWordStart = "\u2581";
const std::string kBpeUnknownToken = "<unk>";

// Turns the JSON exception into an empty result so that each caller can decide: a bad id in the
// vocabulary fails the load, while one among the added tokens only skips its entry.
std::optional<int64_t> bpeInteger(const Json& json)
{
    try {
        return platform::integerValue<int64_t>(json);
    } catch (const platform::JsonError&) {
        return std::nullopt;
    }
}

// The returned reference points into root, so root must outlive it; load keeps root as a local
// until the tokenizer is built.
const Json& bpeModelSection(const Json& root)
{
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object())
        throw BpeTokenizerError::missingField("model");
    const auto type = model->find("type");
    if (type == model->end() || !type->is_string())
        throw BpeTokenizerError::missingField("model.type");
    if (type->get<std::string>() != "BPE")
        throw BpeTokenizerError::unsupportedTokenizerType(type->get<std::string>());
    return *model;
}

std::unordered_map<std::string, int64_t> bpeVocabulary(const Json& model)
{
    const auto vocab = model.find("vocab");
    if (vocab == model.end() || !vocab->is_object())
        throw BpeTokenizerError::missingField("model.vocab");
    std::unordered_map<std::string, int64_t> vocabulary;
    vocabulary.reserve(vocab->size());
    for (const auto& [token, value] : vocab->items()) {
        const auto id = bpeInteger(value);
        if (!id)
            throw BpeTokenizerError::missingField("model.vocab");
        // emplace keeps an id that is already there, so of two keys that compose to the same text
        // the first one iterated wins, unlike among the added tokens.
        vocabulary.emplace(platform::composed(token), *id);
    }
    return vocabulary;
}

std::vector<std::pair<std::string, std::string>> bpeMerges(const Json& model)
{
    const auto merges = model.find("merges");
    if (merges == model.end() || !merges->is_array())
        throw BpeTokenizerError::missingField("model.merges");
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(merges->size());
    for (const auto& rule : *merges) {
        // An entry that is no string, such as a two-element array, fails the whole load; a string
        // that does not split into a pair is merely dropped.
        if (!rule.is_string())
            throw BpeTokenizerError::missingField("model.merges");
        // A dropped rule leaves the later ones their order.
        if (auto pair = BpeTokenizer::mergeRule(rule.get<std::string>()))
            pairs.push_back(std::move(*pair));
    }
    return pairs;
}

// Entries without a string "content" and an integer "id" are skipped; of
// two with one content the later holds.
std::unordered_map<std::string, int64_t> bpeAddedTokens(const Json& root)
{
    std::unordered_map<std::string, int64_t> added;
    const auto list = root.find("added_tokens");
    // The list is optional: without it the tokenizer works from the model's vocabulary alone.
    if (list == root.end() || !list->is_array())
        return added;
    for (const auto& entry : *list) {
        if (!entry.is_object())
            continue;
        const auto content = entry.find("content");
        const auto id = entry.find("id");
        if (content == entry.end() || !content->is_string() || id == entry.end())
            continue;
        if (const auto value = bpeInteger(*id))
            added[platform::composed(content->get<std::string>())] = *value;
    }
    return added;
}

} // namespace

// Copies of a tokenizer share one merge model, while each copy has its own added-token table.
BpeTokenizer::BpeTokenizer(std::unordered_map<std::string, int64_t> vocabulary,
    std::vector<std::pair<std::string, std::string>> merges, std::unordered_map<std::string, int64_t> addedTokens)
    : model_(std::make_shared<platform::BytePairModel>(std::move(vocabulary), std::move(merges)))
    , addedTokens_(std::move(addedTokens))
{
}

std::optional<std::pair<std::string, std::string>> BpeTokenizer::mergeRule(std::string_view rule)
{
    const auto start = rule.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    // For " a b" start is 1 and space is 2, which gives a and b. "ab" has no space and "a " ends
    // at its space, so both give nothing.
    const auto space = rule.find(' ', start);
    if (space == std::string_view::npos || space + 1 == rule.size())
        return std::nullopt;
    return std::pair{platform::composed(rule.substr(start, space - start)), platform::composed(rule.substr(space + 1))};
}

BpeTokenizer BpeTokenizer::load(const fs::path& folder)
{
    const fs::path file = folder / "tokenizer.json";
    // With an error code exists does not throw, so a path that cannot be examined is also reported
    // as fileNotFound.
    std::error_code ec;
    if (!fs::exists(file, ec))
        throw BpeTokenizerError::fileNotFound(file);
    const Json root = platform::parseJson(platform::readFile(file));
    if (!root.is_object())
        throw BpeTokenizerError::invalidJSON("Root is not a dictionary");
    const Json& model = bpeModelSection(root);
    auto vocabulary = bpeVocabulary(model);
    auto merges = bpeMerges(model);
    return BpeTokenizer(std::move(vocabulary), std::move(merges), bpeAddedTokens(root));
}

std::vector<std::string> BpeTokenizer::tokens(std::string_view text) const
{
    // NFKC has to run before the spaces are marked, since it turns a no-break space into a plain
    // one. "Hi you" becomes "▁hi▁you", and an empty text still yields the single leading mark.
    const std::string normal = platform::compatibilityComposed(platform::lowercased(text));
    std::string marked = kBpeWordStart;
    // Going byte by byte is enough: in UTF-8 the value of a space never occurs inside a longer
    // character.
    for (const char c : normal) {
        if (c == ' ')
            marked += kBpeWordStart;
        else
            marked += c;
    }
    std::vector<std::string> merged = model_->merge(platform::characters(marked));
    // Joined characters are composed each; the join itself may compose further.
    for (auto& token : merged)
        token = platform::composed(token);
    return merged;
}

int64_t BpeTokenizer::idOf(const std::string& token) const
{
    // An added token hides a vocabulary entry with the same text, and this order holds for the
    // unknown token below as well.
    if (const auto added = addedTokens_.find(token); added != addedTokens_.end())
        return added->second;
    if (const auto id = model_->tokenToId(token))
        return *id;
    if (const auto added = addedTokens_.find(kBpeUnknownToken); added != addedTokens_.end())
        return added->second;
    return model_->tokenToId(kBpeUnknownToken).value_or(0);
}

std::vector<int64_t> BpeTokenizer::encode(std::string_view text, bool) const
{
    std::vector<int64_t> ids;
    // Each token gives exactly one id, so positions in the result match those in tokens(text).
    for (const auto& token : tokens(text))
        ids.push_back(idOf(token));
    return ids;
}

} // namespace zerrant
