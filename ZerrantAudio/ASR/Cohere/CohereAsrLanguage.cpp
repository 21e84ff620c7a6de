/*
 * Indexes one constexpr table by the enumerator's value to find a language's name and token id,
 * and builds the decoder prompt from that id. Reordering either the enumeration or the table alone
 * would pair languages with wrong ids and still compile.
 */
#include "ZerrantAudio/ASR/Cohere/CohereAsrLanguage.h"

#include "ZerrantAudio/ASR/Cohere/CohereAsrConfig.h"

namespace zerrant::CohereAsrConfig {

namespace {

struct CohereLanguageFacts {
    std::string_view englishName;
    int64_t tokenId;
};

// In the enumeration's order.
constexpr std::array<CohereLanguageFacts, 14> cohereLanguageFacts{{
    {"English", 62},
    {"French", 69},
    {"German", 76},
    {"Spanish", 169},
    {"Italian", 97},
    {"Portuguese", 149},
    {"Dutch", 60},
    {"Polish", 148},
    {"Greek", 77},
    {"Arabic", 28},
    {"Japanese", 98},
    {"Chinese", 50},
    {"Vietnamese", 194},
    {"Korean", 110},
}};

} // namespace

std::string_view englishName(Language language) { return cohereLanguageFacts[static_cast<size_t>(language)].englishName; }

int64_t tokenId(Language language) { return cohereLanguageFacts[static_cast<size_t>(language)].tokenId; }

std::array<int64_t, 10> promptSequence(Language language)
{
    using namespace SpecialTokens;
    const int64_t id = tokenId(language);
    // The order is positional; French, for example, puts 69 in slots 4 and 5, counted from 0.
    return {wordBoundary, startOfContext, startToken, emoUndefined, id, id, pnc, noitn, notimestamp, nodiarize};
}

} // namespace zerrant::CohereAsrConfig
