#pragma once

#include <string>
#include <string_view>

namespace platform {

// The BERT text normaliser, each step as tokenizer.json switches it: control
// characters and U+FFFD dropped and white space made a plain space
// (cleanText), spaces around each CJK ideograph, accents stripped (NFD less
// its non-spacing marks), lower-cased, in that order.
struct BertNormalizer {
    bool cleanText = true;
    bool handleChineseCharacters = true;
    bool stripAccents = true;
    bool lowercase = true;

    std::string normalize(std::string_view text) const;

    bool operator==(const BertNormalizer&) const = default;
};

} // namespace platform
