#pragma once

#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinJiebaHmmTables.h"

#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

// Cuts a run of Chinese text into words by the begin/middle/end/single
// hidden Markov model, decoded with Viterbi.
struct MandarinJiebaHmm {
    // The score of every state for a character the tables lack (finite, so
    // sums still compare).
    static constexpr double minLogProbability = -3.14e38;

    MandarinJiebaHmmTables tables;

    explicit MandarinJiebaHmm(MandarinJiebaHmmTables tables);

    // The words in order; joined they give the text back.
    std::vector<std::string> cut(std::string_view text) const;
};

} // namespace zerrant
