#pragma once

#include <map>
#include <string>

namespace quarlek {

// The language spoken at the start of some audio, with every language's
// probability.
struct LanguageDetection {
    // A code of Constants::languages ("en").
    std::string language;
    std::map<std::string, float> langProbs;

    bool operator==(const LanguageDetection&) const = default;
};

} // namespace quarlek
