#pragma once

#include "VondrelCore/AI/ToneProfile.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// Derives a ToneProfile from samples of the user's own writing by counting:
// sentence lengths, casual and formal markers, closing lines and recurring
// two-word phrases. No model is involved.
struct ToneExtractor {
    // Found as plain substrings of the lower-cased samples ("hey" inside
    // "they" counts); each counts once however often it occurs.
    static constexpr std::array<std::string_view, 12> casualMarkers{
        "I'm", "you're", "I'd", "I'll", "don't", "can't", "won't", "let's", "yeah", "yep", "thanks", "hey"};
    static constexpr std::array<std::string_view, 7> formalMarkers{
        "furthermore", "moreover", "regarding", "kindly", "respectfully", "dear", "sincerely"};

    // Never fails; no samples give an all-empty neutral profile. Among equally
    // frequent sign-offs or phrases, the one seen first comes first.
    ToneProfile extract(const std::vector<std::string>& samples) const;
};

} // namespace vondrel
