/*
 * Holds a user's word readings and finds the longest one that starts at a given character. Text
 * goes from load to parse, which splits it into words and token strings; validated then checks
 * them through parseToken, and fromRawEntries joins the same path from a map. The constructor that
 * takes entries works out the longest key, which longestMatch needs as its search limit. The first
 * bad entry throws, so no partly filled lexicon comes back.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinCustomLexicon.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinBopomofoMap.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>

namespace zerrant {

namespace {

[[noreturn]] void refuseLexicon(const std::string& message)
{
    throw KokoroAneError::inputProcessingFailed("MandarinCustomLexicon: " + message);
}

} // namespace

MandarinCustomLexicon::MandarinCustomLexicon(std::unordered_map<std::string, Tokens> entries_)
    : entries(std::move(entries_))
{
    // Counted in characters, not bytes, because longestMatch steps through a list of characters.
    // Code that changes entries directly must update maxKeyCharCount too, or longer words are
    // never tried.
    for (const auto& [word, tokens] : entries)
        maxKeyCharCount = std::max(maxKeyCharCount, static_cast<int>(platform::characterCount(word)));
}

const MandarinCustomLexicon& MandarinCustomLexicon::empty()
{
    static const MandarinCustomLexicon lexicon;
    return lexicon;
}

const std::set<std::string>& MandarinCustomLexicon::allowedBopomofoCharacters()
{
    // Built once, on first use. The table symbols are split into characters because parseToken
    // compares a token character by character.
    static const std::set<std::string> allowed = [] {
        std::set<std::string> set;
        for (const auto& [pinyin, token] : MandarinBopomofoMap::initials)
            for (auto& c : platform::characters(token))
                set.insert(c);
        for (const auto& [pinyin, token] : MandarinBopomofoMap::finals)
            for (auto& c : platform::characters(token))
                set.insert(c);
        for (const char* digit : {"1", "2", "3", "4", "5"})
            set.insert(digit);
        for (const auto p : MandarinBopomofoMap::punctuation)
            set.insert(std::string(p));
        return set;
    }();
    return allowed;
}

// A leading '@' selects bopomofo; anything else must be numbered pinyin. In bopomofo the
// characters are checked but not their order, so "@3ㄋ" passes as well as "@ㄋㄧ3".
MandarinCustomLexicon::Token MandarinCustomLexicon::parseToken(std::string_view token, std::string_view word)
{
    const std::string w(word);
    if (token.empty())
        refuseLexicon("'" + w + "' has an empty token");
    if (token.front() == '@') {
        const std::string_view rest = token.substr(1);
        if (rest.empty())
            refuseLexicon("'" + w + "' has a bare '@' token");
        const auto& allowed = allowedBopomofoCharacters();
        for (const auto& c : platform::characters(rest))
            if (!allowed.contains(c))
                refuseLexicon("'" + w + "' bopomofo token contains char '" + c + "' that is not in the v1.1-zh vocab");
        return Token::ofBopomofo(std::string(rest));
    }
    const auto syllable = MandarinPinyinNormalizer::parseNumbered(token);
    if (!syllable)
        refuseLexicon("'" + w + "' has invalid pinyin token '" + std::string(token) + "' (expected base+tone-digit, e.g. 'zi4')");
    // A trial run whose token is dropped: a syllable that cannot be written is refused here rather
    // than lost at synthesis. The syllable itself is kept, so its tone and erhua flag can still
    // change before it is encoded.
    if (!MandarinBopomofoMap::encode(syllable->base, syllable->tone, false))
        refuseLexicon("'" + w + "' token '" + std::string(token) + "' parsed but MandarinBopomofoMap can't encode it");
    return Token::ofSyllable(*syllable);
}

MandarinCustomLexicon MandarinCustomLexicon::validated(const std::vector<std::pair<std::string, std::vector<std::string>>>& rawEntries)
{
    std::unordered_map<std::string, Tokens> entries;
    for (const auto& [word, raw] : rawEntries) {
        if (word.empty())
            refuseLexicon("empty word");
        if (raw.empty())
            refuseLexicon("'" + word + "' has no tokens");
        Tokens tokens;
        tokens.reserve(raw.size());
        for (const auto& token : raw)
            tokens.push_back(parseToken(token, word));
        // A repeated word would replace the earlier one without notice; parse refuses repeats
        // beforehand, and the map in fromRawEntries cannot hold them.
        entries[word] = std::move(tokens);
    }
    return MandarinCustomLexicon(std::move(entries));
}

MandarinCustomLexicon MandarinCustomLexicon::fromRawEntries(const std::map<std::string, std::vector<std::string>>& rawEntries)
{
    return validated({rawEntries.begin(), rawEntries.end()});
}

MandarinCustomLexicon MandarinCustomLexicon::parse(std::string_view text)
{
    // A vector keeps the order of the lines, so validated reports the first bad entry in the file.
    std::vector<std::pair<std::string, std::vector<std::string>>> raw;
    std::unordered_map<std::string, size_t> seen;
    size_t at = 0;
    for (int64_t number = 1;; ++number) {
        size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view content = text.substr(at, end - at);
        // A file saved with Windows line ends: the CR before each LF is no content.
        if (content.ends_with('\r'))
            content.remove_suffix(1);
        const std::string line = platform::trimmingHorizontalWhitespace(content);
        // Blank and comment lines are skipped but still counted, so the number in an error is the
        // line in the file. '#' opens a comment just at the start of the trimmed line; later on it
        // is part of a token.
        if (!line.empty() && line.front() != '#') {
            std::vector<std::string> fields = platform::splitAtWhitespace(line);
            if (fields.size() < 2)
                refuseLexicon("line " + std::to_string(number) + " has no tokens: '" + line + "'");
            std::string word = std::move(fields.front());
            if (seen.contains(word))
                refuseLexicon("duplicate word '" + word + "' on line " + std::to_string(number));
            seen.emplace(word, raw.size());
            fields.erase(fields.begin());
            raw.emplace_back(std::move(word), std::move(fields));
        }
        // Tested after the line is handled, so a last line without a newline is still read.
        if (last)
            break;
        at = end + 1;
    }
    return validated(raw);
}

MandarinCustomLexicon MandarinCustomLexicon::load(const std::filesystem::path& file)
{
    const std::string bytes = platform::readFile(file);
    if (!platform::isValidUtf8(bytes))
        refuseLexicon("file is not valid UTF-8 at " + file.string());
    return parse(bytes);
}

MandarinCustomLexicon MandarinCustomLexicon::merging(const MandarinCustomLexicon& other) const
{
    auto merged = entries;
    for (const auto& [word, tokens] : other.entries)
        merged[word] = tokens;
    // Goes through the constructor so that the longest key is worked out again for the joined
    // entries.
    return MandarinCustomLexicon(std::move(merged));
}

std::optional<MandarinCustomLexicon::Match> MandarinCustomLexicon::longestMatch(const std::vector<std::string>& characters,
    size_t start) const
{
    if (entries.empty() || start >= characters.size())
        return std::nullopt;
    // Neither past the end of the text nor longer than the longest key: with 10 characters left
    // and a longest key of 4, the search tries 4, 3, 2, then 1.
    const size_t n = std::min(characters.size() - start, static_cast<size_t>(std::max(maxKeyCharCount, 0)));
    for (size_t length = n; length >= 1; --length) {
        std::string word;
        for (size_t i = start; i < start + length; ++i)
            word += characters[i];
        // The match points into entries, so it is valid while this lexicon lives and the entry is
        // not removed or replaced.
        if (const auto found = entries.find(word); found != entries.end())
            return Match{static_cast<int>(length), &found->second};
    }
    return std::nullopt;
}

} // namespace zerrant
