/*
 * Turns text into token ids and back, as a tokenizer.json description directs. fromFile parses the
 * file and hands it to fromJson, whose readers build the model, the added tokens and the pipeline,
 * and throw TokenizerError for kinds they do not support. encode looks for added tokens in the raw
 * text and sends each stretch between them through the normaliser, preTokenize and the model.
 * decode goes the other way, gathering model tokens before it writes them, since one byte-level
 * token may hold only part of a character.
 */
#include "Platform/Tokenizers/Tokenizer.h"

#include "Platform/Tokenizers/ByteLevelAlphabet.h"
#include "Platform/Tokenizers/BytePairModel.h"
#include "Platform/Tokenizers/Internal/BertText.h"
#include "Platform/Tokenizers/Internal/Utf8.h"
#include "Platform/Tokenizers/TokenizerError.h"
#include "Platform/Tokenizers/WordPieceModel.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {
namespace {

// The GPT-2 split: contractions, letters, digits and other runs, each with
// one leading space, and whitespace.
constexpr const char* kByteLevelPattern = R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";

const icu::RegexPattern& byteLevelPattern()
{
    // Compiled once, on the first call, and then shared; each preTokenize call makes a matcher of
    // its own from it. If compiling throws, the static stays uninitialised and the next call tries
    // again.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kByteLevelPattern), 0, parseError, status));
        if (U_FAILURE(status))
            throw TokenizerError("The byte-level split pattern does not compile");
        return compiled;
    }();
    return *pattern;
}

std::vector<std::pair<std::string, std::string>> readMerges(const Json& merges)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& merge : merges) {
        if (merge.is_string()) {
            const auto& text = merge.get_ref<const std::string&>();
            // Searching from index 1 keeps the left part from being empty: "a b" gives a and b,
            // while " a" and an empty string are refused.
            const auto space = text.find(' ', 1);
            if (space == std::string::npos)
                throw TokenizerError("A merge without two parts: " + text);
            pairs.emplace_back(text.substr(0, space), text.substr(space + 1));
        } else if (merge.is_array() && merge.size() == 2) {
            pairs.emplace_back(merge[0].get<std::string>(), merge[1].get<std::string>());
        } else {
            throw TokenizerError("A merge is neither a string nor a pair");
        }
    }
    return pairs;
}

// A member read in place, null when absent: components are never copied,
// as a hostile file can nest them deeply.
const Json& member(const Json& object, const char* key)
{
    // Static, so that the reference returned for an absent member stays valid after the call.
    static const Json absent;
    if (!object.is_object())
        return absent;
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

// Real files nest a sequence once or twice; this keeps a crafted one from
// exhausting the stack.
constexpr int kMaxPreTokenizerNesting = 16;

// The pre-tokenizer of the pipeline; a sequence takes its one known part.
Tokenizer::PreTokenizer preTokenizerKind(const Json& component, int depth = 0)
{
    if (component.is_null())
        return Tokenizer::PreTokenizer::none;
    if (!component.is_object())
        throw TokenizerError("A pre-tokenizer that is not an object");
    const auto type = component.value("type", std::string());
    if (type == "ByteLevel")
        return Tokenizer::PreTokenizer::byteLevel;
    if (type == "BertPreTokenizer")
        return Tokenizer::PreTokenizer::bert;
    if (type == "Sequence") {
        // The outermost sequence has depth 0, so sixteen sequences inside one another are accepted
        // and the seventeenth throws.
        if (depth >= kMaxPreTokenizerNesting)
            throw TokenizerError("Pre-tokenizer sequences nested more than " + std::to_string(kMaxPreTokenizerNesting) + " deep");
        const Json& parts = member(component, "pretokenizers");
        if (!parts.is_null() && !parts.is_array())
            throw TokenizerError("A pre-tokenizer sequence whose parts are not a list");
        // The first part that gives a kind decides, and the parts after it are not read. An
        // unsupported part before it throws from the nested call. Absent parts are null, over
        // which the loop runs zero times.
        for (const auto& part : parts)
            if (const auto kind = preTokenizerKind(part, depth + 1); kind != Tokenizer::PreTokenizer::none)
                return kind;
        return Tokenizer::PreTokenizer::none;
    }
    throw TokenizerError("Unsupported pre-tokenizer " + type);
}

bool isByteLevelComponent(const Json& component)
{
    return component.is_object() && component.value("type", std::string()) == "ByteLevel";
}

std::optional<BertNormalizer> readNormalizer(const Json& component)
{
    if (component.is_null())
        return std::nullopt;
    const auto type = component.value("type", std::string());
    if (type != "BertNormalizer")
        throw TokenizerError("Unsupported normalizer " + type);
    BertNormalizer normalizer;
    normalizer.cleanText = component.value("clean_text", true);
    normalizer.handleChineseCharacters = component.value("handle_chinese_chars", true);
    normalizer.lowercase = component.value("lowercase", true);
    // Unset, accents go with lower-casing.
    const auto& strip = component.contains("strip_accents") ? component["strip_accents"] : Json();
    // An explicit null counts as unset, like a missing member: with lowercase false, both leave
    // the accents in place.
    normalizer.stripAccents = strip.is_boolean() ? strip.get<bool>() : normalizer.lowercase;
    return normalizer;
}

// The special tokens around a single text: BertProcessing's cls and sep, or
// TemplateProcessing's "single" template with $A in it.
void readPostProcessor(const Json& component, Tokenizer::Pipeline& pipeline)
{
    // A ByteLevel post-processor adds no ids here, so the prefix and suffix stay empty, just as
    // when there is none.
    if (component.is_null() || isByteLevelComponent(component))
        return;
    const auto type = component.value("type", std::string());
    if (type == "BertProcessing") {
        // cls and sep are each a pair of token text and id, such as ["[CLS]", 7], so index 1 is
        // the id.
        pipeline.prefixIds = {integerValue<int64_t>(component.at("cls").at(1))};
        pipeline.suffixIds = {integerValue<int64_t>(component.at("sep").at(1))};
        return;
    }
    if (type != "TemplateProcessing")
        throw TokenizerError("Unsupported post-processor " + type);
    const auto& specialTokens = component.value("special_tokens", Json::object());
    bool sequenceSeen = false;
    for (const auto& piece : component.at("single")) {
        if (piece.contains("Sequence")) {
            // The result has room for one list of ids before the text and one after it, so a
            // second $A or a $B cannot be expressed and is refused.
            if (sequenceSeen || piece["Sequence"].value("id", std::string()) != "A")
                throw TokenizerError("A single-text template other than one $A");
            sequenceSeen = true;
            continue;
        }
        const auto name = piece.at("SpecialToken").at("id").get<std::string>();
        if (!specialTokens.contains(name))
            throw TokenizerError("The template's special token " + name + " is not listed");
        // The position relative to $A picks the list: in [CLS] $A [SEP], the first token is read
        // before sequenceSeen is set and goes to the prefix, the last to the suffix.
        auto& target = sequenceSeen ? pipeline.suffixIds : pipeline.prefixIds;
        // One special token may stand for several ids, which are added in their listed order.
        for (const auto& id : specialTokens[name].at("ids"))
            target.push_back(integerValue<int64_t>(id));
    }
    if (!sequenceSeen)
        throw TokenizerError("A single-text template without $A");
}

std::unordered_map<std::string, int64_t> readVocabulary(const Json& model)
{
    std::unordered_map<std::string, int64_t> vocabulary;
    for (const auto& [token, id] : model.at("vocab").items())
        vocabulary.emplace(token, integerValue<int64_t>(id));
    return vocabulary;
}

std::shared_ptr<const TokenizerModel> readModel(const Json& model)
{
    // A model without a type is read as BPE.
    const auto type = model.value("type", std::string("BPE"));
    if (type == "WordPiece") {
        const auto maxCharacters = model.contains("max_input_chars_per_word")
            ? integerValue<std::size_t>(model["max_input_chars_per_word"])
            : std::size_t(100);
        return std::make_shared<WordPieceModel>(readVocabulary(model), model.value("unk_token", std::string("[UNK]")),
            model.value("continuing_subword_prefix", std::string("##")), maxCharacters);
    }
    if (type != "BPE")
        throw TokenizerError("Unsupported tokenizer model " + type);
    std::optional<std::string> unknown;
    // A null unk_token is treated like a missing one: the model then gets no unknown token and
    // leaves out symbols it cannot find.
    if (model.contains("unk_token") && model["unk_token"].is_string())
        unknown = model["unk_token"].get<std::string>();
    return std::make_shared<BytePairModel>(readVocabulary(model), readMerges(model.value("merges", Json::array())),
        unknown);
}

} // namespace

// encode takes the first match in addedTokens_, so it relies on the order made here. With "<a>"
// and "<a><b>" both listed, the longer is tried first. The sort is stable, so tokens of equal
// length keep the order they were given in, and of two with the same content the earlier one is
// found.
Tokenizer::Tokenizer(std::shared_ptr<const TokenizerModel> model, std::vector<AddedToken> addedTokens, Pipeline pipeline)
    : model_(std::move(model))
    , addedTokens_(std::move(addedTokens))
    , pipeline_(std::move(pipeline))
{
    // Longer added tokens win where several start at one place.
    std::stable_sort(addedTokens_.begin(), addedTokens_.end(),
        [](const AddedToken& a, const AddedToken& b) { return a.content.size() > b.content.size(); });
}

Tokenizer Tokenizer::fromFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as stored, with no line-end translation.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw TokenizerError("Cannot open the tokenizer file " + path.string());
    std::ostringstream text;
    text << file.rdbuf();
    try {
        // fromJson already turns a JsonError of its own into a TokenizerError, so the handler
        // below is there for text that does not parse.
        return fromJson(parseJson(text.str()));
    } catch (const JsonError& error) {
        throw TokenizerError("The tokenizer file " + path.string() + " is not valid JSON: " + error.what());
    }
}

Tokenizer Tokenizer::fromJson(const Json& json)
{
    // The readers use at and get freely, which throw Json::exception for a missing member or a
    // wrong type. Converting both error types here lets callers handle a bad description as a
    // TokenizerError.
    try {
        auto model = readModel(json.at("model"));
        std::vector<AddedToken> added;
        for (const auto& token : json.value("added_tokens", Json::array()))
            added.push_back({integerValue<int64_t>(token.at("id")), token.at("content").get<std::string>(),
                token.value("special", false)});
        Pipeline pipeline;
        pipeline.normalizer = readNormalizer(member(json, "normalizer"));
        const Json& preTokenizer = member(json, "pre_tokenizer");
        pipeline.preTokenizer = preTokenizerKind(preTokenizer);
        pipeline.addPrefixSpace = pipeline.preTokenizer == PreTokenizer::byteLevel && preTokenizer.value("add_prefix_space", false);
        readPostProcessor(member(json, "post_processor"), pipeline);
        return Tokenizer(std::move(model), std::move(added), std::move(pipeline));
    } catch (const Json::exception& error) {
        throw TokenizerError(std::string("Malformed tokenizer description: ") + error.what());
    } catch (const JsonError& error) {
        throw TokenizerError(std::string("Malformed tokenizer description: ") + error.what());
    }
}

std::vector<std::string> Tokenizer::preTokenize(std::string_view text) const
{
    if (pipeline_.preTokenizer == PreTokenizer::bert)
        return tokenizers::splitBertWords(text);
    // The whole text becomes one piece, and the model does all the splitting.
    if (pipeline_.preTokenizer == PreTokenizer::none)
        return {std::string(text)};
    std::string input(text);
    // With the option on, "hi" is read as " hi" and so gets the same tokens as it would after
    // another word. encode calls this once for each stretch between added tokens, so each stretch
    // that does not begin with a space gets one.
    if (pipeline_.addPrefixSpace && !input.empty() && input.front() != ' ')
        input.insert(input.begin(), ' ');
    // Ill-formed UTF-8 becomes U+FFFD here, so the pieces carry that character's three bytes in
    // place of the original ones. The matcher refers to this string without copying it, so the
    // string must outlive the matcher.
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(input);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(byteLevelPattern().matcher(unicode, status));
    std::vector<std::string> pieces;
    // The pattern leaves the last space of a run to the word after it: "a", two spaces and "b"
    // give the pieces "a", " " and " b".
    while (U_SUCCESS(status) && matcher->find(status)) {
        std::string piece;
        matcher->group(status).toUTF8String(piece);
        std::string mapped;
        // The model's vocabulary is spelled in the byte-level alphabet, so a piece is mapped byte
        // by byte before lookup: " b" becomes U+0120 followed by b.
        for (unsigned char byte : piece)
            mapped += tokenizers::byteToCharacter(byte);
        pieces.push_back(std::move(mapped));
    }
    return pieces;
}

std::vector<int64_t> Tokenizer::encode(std::string_view text) const
{
    std::vector<int64_t> ids;
    // Only plain stretches are normalised. Added tokens are matched in the raw text beforehand, so
    // lower-casing cannot turn "[SEP]" into something that no longer matches.
    auto encodePlain = [&](std::string_view plain) {
        const std::string normalized = pipeline_.normalizer ? pipeline_.normalizer->normalize(plain) : std::string(plain);
        for (const auto& piece : preTokenize(normalized)) {
            const auto pieceIds = model_->tokenize(piece);
            ids.insert(ids.end(), pieceIds.begin(), pieceIds.end());
        }
    };
    // Text before plainStart is already encoded, and text from there up to i is plain and still
    // waiting. With the added token "<x>", the text "ab<x>c" matches at i = 2: "ab" is encoded,
    // the token's id follows, and both positions move to 5. The "c" is encoded after the loop.
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto match = std::find_if(addedTokens_.begin(), addedTokens_.end(), [&](const AddedToken& token) {
            // An empty content would match everywhere without moving i forward, and the loop would
            // never end.
            return !token.content.empty() && text.substr(i).starts_with(token.content);
        });
        if (match == addedTokens_.end()) {
            // Moving by one byte still finds only whole characters in valid UTF-8, since a token's
            // first byte cannot occur in the middle of another character.
            ++i;
            continue;
        }
        if (i > plainStart)
            encodePlain(text.substr(plainStart, i - plainStart));
        ids.push_back(match->id);
        i += match->content.size();
        plainStart = i;
    }
    if (plainStart < text.size())
        encodePlain(text.substr(plainStart));
    return ids;
}

std::vector<int64_t> Tokenizer::encodeWithSpecialTokens(std::string_view text, std::size_t maxLength) const
{
    const std::size_t specialCount = pipeline_.prefixIds.size() + pipeline_.suffixIds.size();
    // This check must come before the subtraction below, which is unsigned and would wrap round to
    // a huge limit.
    if (maxLength < specialCount)
        throw TokenizerError("A length limit that leaves no room for the special tokens");
    std::vector<int64_t> content = encode(text);
    // Only the content is shortened, from its end, so the special tokens survive: with a limit of
    // 8 and two special ids, at most 6 content ids remain. The minimum keeps resize from padding a
    // shorter text with zeros.
    content.resize(std::min(content.size(), maxLength - specialCount));
    std::vector<int64_t> ids = pipeline_.prefixIds;
    ids.insert(ids.end(), content.begin(), content.end());
    ids.insert(ids.end(), pipeline_.suffixIds.begin(), pipeline_.suffixIds.end());
    return ids;
}

// The pointer refers into addedTokens_, so it must not be used after the tokenizer is gone. Null
// means the id is no added token.
const AddedToken* Tokenizer::addedToken(int64_t id) const
{
    const auto found = std::find_if(addedTokens_.begin(), addedTokens_.end(), [&](const AddedToken& token) { return token.id == id; });
    return found == addedTokens_.end() ? nullptr : &*found;
}

std::string Tokenizer::decode(const std::vector<int64_t>& ids, bool skipSpecialTokens) const
{
    std::string text;
    std::string pending; // bytes (byte-level) or text of model tokens not yet written
    // Bytes are decoded only once a run of model tokens ends. The euro sign is E2 82 AC in UTF-8;
    // if one token holds E2 82 and the next AC, decoding each alone would give replacement
    // characters instead of the sign.
    auto flush = [&] {
        text += byteLevel() ? platform::decodeLossy(pending) : pending;
        pending.clear();
    };
    for (int64_t id : ids) {
        if (const auto* added = addedToken(id)) {
            // A skipped token does not flush, so bytes on either side of it can still join into
            // one character.
            if (added->special && skipSpecialTokens)
                continue;
            // Earlier model tokens must be written before the added token's content, or the order
            // of the text would change.
            flush();
            text += added->content;
            continue;
        }
        const auto token = model_->idToToken(id);
        // An id the model does not know leaves no trace in the text.
        if (!token)
            continue;
        // A token with a character outside the alphabet is added as it stands. charactersToBytes
        // appends nothing when it fails, so no part of the token is written twice.
        if (!byteLevel() || !tokenizers::charactersToBytes(*token, pending))
            pending += *token;
    }
    flush();
    return text;
}

std::optional<int64_t> Tokenizer::tokenToId(std::string_view token) const
{
    // Added tokens come before the vocabulary, as they do in encode and idToToken, so a text found
    // in both gives the added token's id.
    for (const auto& added : addedTokens_)
        if (added.content == token)
            return added.id;
    return model_->tokenToId(token);
}

int64_t Tokenizer::largestId() const
{
    int64_t largest = model_->largestId();
    for (const auto& token : addedTokens_)
        largest = std::max(largest, token.id);
    // The special ids are read from the post-processor without being checked against the
    // vocabulary, so they can be larger than any id there and have to be counted too.
    for (const auto* ids : {&pipeline_.prefixIds, &pipeline_.suffixIds})
        for (int64_t id : *ids)
            largest = std::max(largest, id);
    return largest;
}

std::optional<std::string> Tokenizer::idToToken(int64_t id) const
{
    if (const auto* added = addedToken(id))
        return added->content;
    return model_->idToToken(id);
}

} // namespace platform
