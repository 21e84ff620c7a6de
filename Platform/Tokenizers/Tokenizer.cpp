#include "Platform/Tokenizers/Tokenizer.h"

#include "Platform/Tokenizers/BytePairModel.h"
#include "Platform/Tokenizers/Internal/Utf8.h"
#include "Platform/Tokenizers/TokenizerError.h"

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

bool isByteLevel(const Json& component)
{
    if (component.is_null())
        return false;
    const auto type = component.value("type", std::string());
    if (type == "ByteLevel")
        return true;
    if (type == "Sequence") {
        for (const auto& part : component.value("pretokenizers", Json::array()))
            if (isByteLevel(part))
                return true;
        return false;
    }
    throw TokenizerError("Unsupported pre-tokenizer " + type);
}

} // namespace

Tokenizer::Tokenizer(std::shared_ptr<const TokenizerModel> model, std::vector<AddedToken> addedTokens, bool byteLevel,
    bool addPrefixSpace)
    : model_(std::move(model))
    , addedTokens_(std::move(addedTokens))
    , byteLevel_(byteLevel)
    , addPrefixSpace_(addPrefixSpace)
{
    // Longer added tokens win where several start at one place.
    std::stable_sort(addedTokens_.begin(), addedTokens_.end(),
        [](const AddedToken& a, const AddedToken& b) { return a.content.size() > b.content.size(); });
}

Tokenizer Tokenizer::fromFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw TokenizerError("Cannot open the tokenizer file " + path.string());
    std::ostringstream text;
    text << file.rdbuf();
    try {
        return fromJson(parseJson(text.str()));
    } catch (const JsonError& error) {
        throw TokenizerError("The tokenizer file " + path.string() + " is not valid JSON: " + error.what());
    }
}

Tokenizer Tokenizer::fromJson(const Json& json)
{
    try {
        const auto& model = json.at("model");
        const auto type = model.value("type", std::string("BPE"));
        if (type != "BPE")
            throw TokenizerError("Unsupported tokenizer model " + type);
        std::unordered_map<std::string, int64_t> vocabulary;
        for (const auto& [token, id] : model.at("vocab").items())
            vocabulary.emplace(token, integerValue<int64_t>(id));
        std::optional<std::string> unknown;
        if (model.contains("unk_token") && model["unk_token"].is_string())
            unknown = model["unk_token"].get<std::string>();
        auto bpe = std::make_shared<BytePairModel>(std::move(vocabulary),
            readMerges(model.value("merges", Json::array())), unknown);

        std::vector<AddedToken> added;
        for (const auto& token : json.value("added_tokens", Json::array()))
            added.push_back({integerValue<int64_t>(token.at("id")), token.at("content").get<std::string>(),
                token.value("special", false)});
        const Json preTokenizer = json.value("pre_tokenizer", Json());
        const bool byteLevel = isByteLevel(preTokenizer);
        const bool prefixSpace = byteLevel && preTokenizer.value("add_prefix_space", false);
        return Tokenizer(std::move(bpe), std::move(added), byteLevel, prefixSpace);
    } catch (const Json::exception& error) {
        throw TokenizerError(std::string("Malformed tokenizer description: ") + error.what());
    } catch (const JsonError& error) {
        throw TokenizerError(std::string("Malformed tokenizer description: ") + error.what());
    }
}

std::vector<std::string> Tokenizer::preTokenize(std::string_view text) const
{
    if (!byteLevel_)
        return {std::string(text)};
    std::string input(text);
    if (addPrefixSpace_ && !input.empty() && input.front() != ' ')
        input.insert(input.begin(), ' ');
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(input);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(byteLevelPattern().matcher(unicode, status));
    std::vector<std::string> pieces;
    while (U_SUCCESS(status) && matcher->find(status)) {
        std::string piece;
        matcher->group(status).toUTF8String(piece);
        std::string mapped;
        for (unsigned char byte : piece)
            mapped += tokenizers::byteToCharacter(byte);
        pieces.push_back(std::move(mapped));
    }
    return pieces;
}

std::vector<int64_t> Tokenizer::encode(std::string_view text) const
{
    std::vector<int64_t> ids;
    auto encodePlain = [&](std::string_view plain) {
        for (const auto& piece : preTokenize(plain)) {
            const auto pieceIds = model_->tokenize(piece);
            ids.insert(ids.end(), pieceIds.begin(), pieceIds.end());
        }
    };
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto match = std::find_if(addedTokens_.begin(), addedTokens_.end(), [&](const AddedToken& token) {
            return !token.content.empty() && text.substr(i).starts_with(token.content);
        });
        if (match == addedTokens_.end()) {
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

const AddedToken* Tokenizer::addedToken(int64_t id) const
{
    const auto found = std::find_if(addedTokens_.begin(), addedTokens_.end(), [&](const AddedToken& token) { return token.id == id; });
    return found == addedTokens_.end() ? nullptr : &*found;
}

std::string Tokenizer::decode(const std::vector<int64_t>& ids, bool skipSpecialTokens) const
{
    std::string text;
    std::string pending; // bytes (byte-level) or text of model tokens not yet written
    auto flush = [&] {
        text += byteLevel_ ? tokenizers::decodeLossy(pending) : pending;
        pending.clear();
    };
    for (int64_t id : ids) {
        if (const auto* added = addedToken(id)) {
            if (added->special && skipSpecialTokens)
                continue;
            flush();
            text += added->content;
            continue;
        }
        const auto token = model_->idToToken(id);
        if (!token)
            continue;
        if (!byteLevel_ || !tokenizers::charactersToBytes(*token, pending))
            pending += *token;
    }
    flush();
    return text;
}

std::optional<int64_t> Tokenizer::tokenToId(std::string_view token) const
{
    for (const auto& added : addedTokens_)
        if (added.content == token)
            return added.id;
    return model_->tokenToId(token);
}

std::optional<std::string> Tokenizer::idToToken(int64_t id) const
{
    if (const auto* added = addedToken(id))
        return added->content;
    return model_->idToToken(id);
}

} // namespace platform
