#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

// One language's text-to-id mapping.
class MagpieLanguageTokenizer {
public:
    virtual ~MagpieLanguageTokenizer() = default;
    virtual MagpieLanguage language() const = 0;
    virtual std::vector<int32_t> encode(std::string_view text) const = 0;
    // Throws MagpieError::invalidConstants for a token outside the vocabulary.
    virtual std::vector<int32_t> encodeIpaTokens(const std::vector<std::string>& tokens) const = 0;
};

} // namespace zerrant
