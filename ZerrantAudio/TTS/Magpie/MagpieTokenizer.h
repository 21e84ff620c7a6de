#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLanguageTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpiePhonemeTokens.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesisOptions.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizedText.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace zerrant {

// Picks, loads once and caches each language's tokenizer, applies inline IPA
// overrides and makes the text encoder's 256-entry input. Calls run one at a
// time, so a language's files are read once.
class MagpieTokenizer {
public:
    MagpieTokenizer(std::filesystem::path tokenizerDir, int32_t eosId);

    // The cached tokenizer, else a new one that is then cached. A failed
    // load caches nothing, so a later call reads the files again.
    std::shared_ptr<const MagpieLanguageTokenizer> tokenizer(MagpieLanguage language);
    // Throws the tokenizer's errors and MagpieError::textTooLong.
    MagpieTokenizedText tokenize(std::string_view text, MagpieLanguage language, const MagpieSynthesisOptions& options);
    MagpieTokenizedText tokenize(const MagpiePhonemeTokens& phonemes);
    // Builds the language's tokenizer without touching the cache.
    std::shared_ptr<const MagpieLanguageTokenizer> loadTokenizer(MagpieLanguage language) const;

    int32_t eosId() const { return eosId_; }

    // Appends eosId unless the ids end with it, checks the 256 limit and pads.
    static MagpieTokenizedText finish(std::vector<int32_t> ids, int32_t eosId);

private:
    AppLogger logger_{"MagpieTokenizer"};
    const std::filesystem::path tokenizerDir_;
    const int32_t eosId_;
    std::mutex mutex_;
    std::map<MagpieLanguage, std::shared_ptr<const MagpieLanguageTokenizer>> cache_;
};

} // namespace zerrant
