/*
 * Reads a vocabulary into a token-to-id map and turns a list of characters into fixed-length model
 * inputs. load checks the encoding and hands the text to parse, which numbers the lines and ends
 * in the constructor, where the four special ids are looked up. encode can therefore use those ids
 * without a further check.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinBertTokenizer.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <limits>

namespace zerrant {

MandarinBertTokenizer::MandarinBertTokenizer(std::unordered_map<std::string, int32_t> vocab)
    : vocab_(std::move(vocab))
{
    const auto resolve = [&](const char* token) {
        const auto found = vocab_.find(token);
        if (found == vocab_.end())
            throw LoadError::missingSpecialToken(token);
        return found->second;
    };
    clsId_ = resolve("[CLS]");
    sepId_ = resolve("[SEP]");
    padId_ = resolve("[PAD]");
    unkId_ = resolve("[UNK]");
}

MandarinBertTokenizer MandarinBertTokenizer::load(const std::filesystem::path& file)
{
    const std::string text = platform::readFile(file);
    if (!platform::isValidUtf8(text))
        throw platform::FileError(file, "The file is not valid UTF-8 text");
    return parse(text, file);
}

MandarinBertTokenizer MandarinBertTokenizer::parse(std::string_view text, const std::filesystem::path& file)
{
    if (text.empty())
        throw LoadError::emptyVocab(file);
    std::unordered_map<std::string, int32_t> vocab;
    size_t at = 0;
    // Lines past the 32-bit id range are not read: no id could name them.
    for (int64_t line = 0; line <= std::numeric_limits<int32_t>::max(); ++line) {
        size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view piece = text.substr(at, end - at);
        if (piece.ends_with('\r'))
            piece.remove_suffix(1);
        // The empty piece after a final newline is no token: "a\nb\n" gives a = 0 and b = 1. An
        // empty line further up does take its id, and a repeated token keeps its last one.
        if (!(piece.empty() && last))
            vocab[std::string(piece)] = static_cast<int32_t>(line);
        if (last)
            break;
        at = end + 1;
    }
    return MandarinBertTokenizer(std::move(vocab));
}

MandarinBertTokenizer::Encoded MandarinBertTokenizer::encode(const std::vector<std::string>& characters, int maxLength) const
{
    // At least 2, so that length - 2 cannot wrap around. With maxLength 5 and 4 characters, 3 are
    // kept.
    const size_t length = static_cast<size_t>(std::max(maxLength, 2));
    const size_t kept = std::min(characters.size(), length - 2);
    Encoded encoded;
    encoded.inputIds.reserve(length);
    encoded.tokenPositionForChar.reserve(kept);
    encoded.inputIds.push_back(clsId_);
    for (size_t i = 0; i < kept; ++i) {
        // Taken before the token is added, so it is that token's index: 1 for the first character,
        // after [CLS].
        encoded.tokenPositionForChar.push_back(static_cast<int>(encoded.inputIds.size()));
        const auto found = vocab_.find(characters[i]);
        encoded.inputIds.push_back(found == vocab_.end() ? unkId_ : found->second);
    }
    encoded.inputIds.push_back(sepId_);
    // The ones must be set before inputIds is padded; afterwards its size would count the padding
    // too.
    encoded.attentionMask.assign(encoded.inputIds.size(), 1);
    encoded.inputIds.resize(length, padId_);
    encoded.attentionMask.resize(length, 0);
    encoded.tokenTypeIds.assign(length, 0);
    return encoded;
}

} // namespace zerrant
