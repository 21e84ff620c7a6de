/*
 * Reads a JSON lexicon from a folder and keeps two maps from words to phoneme tokens, reduced to
 * the tokens the caller allows. load parses and filters into local maps and moves them into the
 * members only once both are complete. snapshot copies the members under the same mutex, so a
 * reader gets two maps from the same load.
 */
#include "ZerrantAudio/TTS/Common/LexiconAssetCache.h"

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Common/TTSError.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/Json.h"

#include <exception>

namespace zerrant {

namespace {

const AppLogger& lexiconLogger()
{
    static const AppLogger logger("LexiconAssetCache");
    return logger;
}

// Strict on purpose of the format: a missing section, a word without an array or a token that is
// not text throws, and load then rejects the file as a whole.
LexiconAssetCache::Map decodedSection(const platform::Json& payload, const char* key)
{
    if (!payload.contains(key))
        throw platform::JsonError(std::string("No value for the key \"") + key + "\".");
    const auto& section = payload.at(key);
    if (!section.is_object())
        platform::throwUnexpected(section, "an object of words");
    LexiconAssetCache::Map map;
    map.reserve(section.size());
    for (const auto& [word, tokens] : section.items()) {
        if (!tokens.is_array())
            platform::throwUnexpected(tokens, "an array of phoneme tokens");
        std::vector<std::string> list;
        list.reserve(tokens.size());
        for (const auto& token : tokens) {
            if (!token.is_string())
                platform::throwUnexpected(token, "a phoneme token text");
            list.push_back(token.get<std::string>());
        }
        map.insert_or_assign(word, std::move(list));
    }
    return map;
}

} // namespace

// Keeps the order of the tokens: "a", "x", "b" with "a" and "b" allowed gives "a", "b". A word
// that loses all its tokens stays in the map with an empty list, so the result has as many words
// as the input.
LexiconAssetCache::Map LexiconAssetCache::filterTokens(const Map& map, const std::unordered_set<std::string>& allowed)
{
    Map reduced;
    reduced.reserve(map.size());
    for (const auto& [word, tokens] : map) {
        std::vector<std::string> kept;
        for (const auto& token : tokens)
            if (allowed.contains(token))
                kept.push_back(token);
        reduced.emplace(word, std::move(kept));
    }
    return reduced;
}

void LexiconAssetCache::load(const std::filesystem::path& folder, const std::unordered_set<std::string>& allowedTokens)
{
    std::lock_guard lock(mutex_);
    // After a load that filled the case-sensitive map, further calls return here, even with
    // another folder or another token set. If that map came out empty, the file is read again on
    // each call.
    if (isLoaded_ && !caseSensitiveWordToPhonemes_.empty())
        return;
    const auto file = folder / fileName;
    std::error_code ec;
    // Thrown before any member is touched, so maps from an earlier load stay as they are.
    if (!std::filesystem::exists(file, ec))
        throw TTSError::processingFailed("Missing lexicon cache (expected us_lexicon_cache.json)");

    Map lower;
    Map caseSensitive;
    try {
        const auto payload = platform::parseJson(platform::readFile(file));
        if (!payload.is_object())
            platform::throwUnexpected(payload, "an object with \"lower\" and \"caseSensitive\"");
        lower = filterTokens(decodedSection(payload, "lower"), allowedTokens);
        caseSensitive = filterTokens(decodedSection(payload, "caseSensitive"), allowedTokens);
    } catch (const platform::CancellationError&) {
        // Cancellation says nothing about the file, so it passes through unwrapped and the members
        // keep their contents.
        throw;
    } catch (const std::exception& error) {
        // After a failed read or a malformed file the cache is emptied, so snapshot returns two
        // empty maps and the next load starts over.
        wordToPhonemes_.clear();
        caseSensitiveWordToPhonemes_.clear();
        isLoaded_ = false;
        throw TTSError::processingFailed(std::string("Failed to load lexicon cache: ") + error.what());
    }
    if (lower.empty())
        throw TTSError::processingFailed("us_lexicon_cache.json had no entries within the allowed token set");

    wordToPhonemes_ = std::move(lower);
    caseSensitiveWordToPhonemes_ = std::move(caseSensitive);
    isLoaded_ = true;
    lexiconLogger().info("Loaded lexicon cache: " + std::to_string(wordToPhonemes_.size()) + " entries");
}

// The lowercase section comes first, the case-sensitive one second. Both are full copies, so the
// caller can use them without the lock and a later load does not change them.
std::pair<LexiconAssetCache::Map, LexiconAssetCache::Map> LexiconAssetCache::snapshot() const
{
    std::lock_guard lock(mutex_);
    return {wordToPhonemes_, caseSensitiveWordToPhonemes_};
}

} // namespace zerrant
