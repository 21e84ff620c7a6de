#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zerrant {

// A pronunciation lexicon held in memory: words to phoneme tokens, once by
// lower-case word and once by exact word, read from "us_lexicon_cache.json"
// and reduced to the tokens the caller's model knows. Operations run one at
// a time; a snapshot sees the maps before or after a load, never a mixture.
class LexiconAssetCache {
public:
    using Map = std::unordered_map<std::string, std::vector<std::string>>;

    static constexpr const char* fileName = "us_lexicon_cache.json";

    // Reads `folder`/us_lexicon_cache.json unless a load already left a
    // non-empty case-sensitive map. Throws TTSError::processingFailed: for a
    // missing file or an empty "lower" section the state stays; for an
    // unreadable or malformed file both maps are emptied.
    void load(const std::filesystem::path& folder, const std::unordered_set<std::string>& allowedTokens);
    // The lower-case map first, the case-sensitive one second.
    std::pair<Map, Map> snapshot() const;

    // Every entry kept, its tokens reduced to the allowed ones in order.
    static Map filterTokens(const Map& map, const std::unordered_set<std::string>& allowed);

private:
    mutable std::mutex mutex_;
    Map wordToPhonemes_;
    Map caseSensitiveWordToPhonemes_;
    bool isLoaded_ = false;
};

} // namespace zerrant
