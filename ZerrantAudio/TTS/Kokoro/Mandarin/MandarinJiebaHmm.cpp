/*
 * Finds the most probable begin/middle/end/single labelling of the characters and joins them into
 * words accordingly. A forward pass fills the best score per character and state together with the
 * predecessor that gave it, a backward pass follows those predecessors from the last character,
 * and a final scan turns the labels into words. The tables are only read, and the working arrays
 * are local to the call.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinJiebaHmm.h"

#include "ZerrantAudio/TTS/Kokoro/Mandarin/JiebaHmmState.h"

#include "Platform/Text/UnicodeText.h"

#include <limits>

namespace zerrant {

MandarinJiebaHmm::MandarinJiebaHmm(MandarinJiebaHmmTables tables_)
    : tables(std::move(tables_))
{
}

std::vector<std::string> MandarinJiebaHmm::cut(std::string_view text) const
{
    const std::vector<std::string> c = platform::characters(text);
    const size_t n = c.size();
    // Needed before the passes below, which index the first and last character unconditionally.
    if (n == 0)
        return {};
    if (n == 1)
        return {c[0]};
    using Row = MandarinJiebaHmmTables::Row;
    // Static because emission() returns a reference to it, which must outlive the lambda call.
    static constexpr Row unknown{minLogProbability, minLogProbability, minLogProbability, minLogProbability};
    constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
    const auto emission = [&](size_t t) -> const Row& {
        const auto found = tables.emit.find(c[t]);
        return found == tables.emit.end() ? unknown : found->second;
    };
    std::vector<Row> v(n);
    std::vector<std::array<JiebaHmmState, 4>> back(n);
    for (const JiebaHmmState s : JiebaHmmStates::allCases) {
        const size_t k = static_cast<size_t>(s);
        // No word can start in its middle or at its end, so minus infinity rules those two states
        // out for the first character.
        v[0][k] = (s == JiebaHmmState::middle || s == JiebaHmmState::end) ? minusInfinity
                                                                          : tables.start[k] + emission(0)[k];
        back[0][k] = s;
    }
    for (size_t t = 1; t < n; ++t) {
        const Row& e = emission(t);
        for (const JiebaHmmState y : JiebaHmmStates::allCases) {
            const size_t k = static_cast<size_t>(y);
            const auto& predecessors = JiebaHmmStates::allowedPredecessors[k];
            double best = minusInfinity;
            // Stays in place when no predecessor scores above minus infinity, so the back pointer
            // is always a valid state.
            JiebaHmmState bestState = predecessors[0];
            for (const JiebaHmmState y0 : predecessors) {
                const size_t k0 = static_cast<size_t>(y0);
                const double candidate = e[k] + (v[t - 1][k0] + tables.trans[k0][k]);
                if (candidate > best) {
                    best = candidate;
                    bestState = y0;
                }
            }
            v[t][k] = best;
            back[t][k] = bestState;
        }
    }
    const size_t single = static_cast<size_t>(JiebaHmmState::single), end = static_cast<size_t>(JiebaHmmState::end);
    std::vector<JiebaHmmState> route(n);
    // The last character has to close a word, so only these two states compete; a tie goes to end.
    route[n - 1] = v[n - 1][single] > v[n - 1][end] ? JiebaHmmState::single : JiebaHmmState::end;
    // back[t] holds the best state of character t - 1. Stopping at 1 also keeps the unsigned
    // counter from wrapping.
    for (size_t t = n - 1; t >= 1; --t)
        route[t - 1] = back[t][static_cast<size_t>(route[t])];
    std::vector<std::string> words;
    size_t next = 0;
    // Joins characters from through through, both ends included.
    const auto word = [&](size_t from, size_t through) {
        std::string w;
        for (size_t i = from; i <= through; ++i)
            w += c[i];
        words.push_back(std::move(w));
    };
    // The labels begin, end, single give a two-character word followed by a one-character word;
    // next marks where the open word starts.
    for (size_t i = 0; i < n; ++i) {
        if (route[i] == JiebaHmmState::end) {
            word(next, i);
            next = i + 1;
        } else if (route[i] == JiebaHmmState::single) {
            word(i, i);
            next = i + 1;
        }
    }
    if (next < n)
        word(next, n - 1);
    return words;
}

} // namespace zerrant
