// The word-centric pass's candidate search: a BK-tree or a scan of the terms.
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"

#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace zerrant {

namespace {

// Shortest three-word concatenation worth comparing.
constexpr size_t threeWordConcatenationMinLength = 6;

// Square root of the shorter over the longer character count, used to lower the similarity of
// joined words whose length is far from the term's. Lengths 4 and 9 give sqrt(0.44), about 0.67;
// two empty texts give 1.
float lengthFactor(std::string_view a, std::string_view b)
{
    const auto first = static_cast<float>(platform::characterCount(a));
    const auto second = static_cast<float>(platform::characterCount(b));
    const float longer = std::max(first, second);
    return longer == 0 ? 1.0F : std::sqrt(std::min(first, second) / longer);
}

// min(cap, trunc((1 − minSimilarity) × max(len(q), 3))); a threshold that is
// not a number gives the cap, its similarity test then accepts nothing.
int64_t distanceBudget(std::string_view query, float minSimilarity, int64_t cap)
{
    // Counting at least three characters leaves very short queries some room: at a threshold of
    // 0.6 a two-letter query gets trunc(0.4 × 3) = 1 edit, where its real length would give 0.
    const float length = static_cast<float>(std::max<size_t>(platform::characterCount(query), 3));
    const float budget = (1.0F - minSimilarity) * length;
    if (!(budget < static_cast<float>(cap)))
        return cap;
    // A threshold above 1 makes the budget negative. Truncation alone would turn −0.3 into 0, the
    // distance of an exact match, so −1 is returned instead.
    return budget < 0 ? -1 : static_cast<int64_t>(budget);
}

// The word and the first count following words with single spaces between them. count must not
// exceed the size of following.
std::string phraseOf(std::string_view word, const std::vector<std::string>& following, size_t count)
{
    std::string phrase(word);
    for (size_t i = 0; i < count; ++i)
        phrase += " " + following[i];
    return phrase;
}

} // namespace

std::vector<VocabularyRescorer::CandidateMatch> VocabularyRescorer::findCandidateTerms(std::string_view word,
    const std::vector<std::string>& followingWords, float minSimilarity) const
{
    std::vector<CandidateMatch> candidates;
    if (word.empty())
        return candidates;
    auto accept = [&](const CustomVocabularyTerm& term, float similarity, int64_t spanLength) {
        if (similarity >= minSimilarity)
            candidates.push_back({term, similarity, spanLength});
    };
    // An empty following word ends the joining, so a third word is only considered when the second
    // one is there too.
    const bool firstFollows = !followingWords.empty() && !followingWords[0].empty();
    const bool twoFollow = followingWords.size() >= 2 && firstFollows && !followingWords[1].empty();
    // Joined without a space, so that a one-word term transcribed in pieces can match: "key" and
    // "note" are compared as "keynote".
    const std::string two = firstFollows ? std::string(word) + followingWords[0] : std::string();
    const std::string three = twoFollow ? two + followingWords[1] : std::string();
    const bool threeLongEnough = twoFollow && platform::characterCount(three) >= threeWordConcatenationMinLength;

    // The flag alone is not enough: without a built tree the scan below runs.
    if (useBKTree && bkTree) {
        auto search = [&](const std::string& query, int64_t cap, int64_t spanLength, bool scaled) {
            // The tree's distance limit is only a first sieve. Similarity is computed again for
            // each hit, and accept then applies minSimilarity to the scaled value.
            for (const auto& found : bkTree->search(query, distanceBudget(query, minSimilarity, cap))) {
                float similarity = stringSimilarity(query, found.normalizedText);
                if (scaled)
                    similarity *= lengthFactor(query, found.normalizedText);
                accept(found.term, similarity, spanLength);
            }
        };
        search(std::string(word), bkTreeMaxDistance, 1, false);
        if (firstFollows)
            search(two, bkTreeMaxDistance, 2, true);
        if (threeLongEnough)
            search(three, bkTreeMaxDistance, 3, true);
        // Spaced phrases of two to four words, as far as following words exist: with two of them n
        // runs over 2 and 3. The cap is one edit wider than for joined words.
        if (!followingWords.empty())
            for (size_t n = 2; n <= std::min<size_t>(followingWords.size(), 3) + 1; ++n)
                search(phraseOf(word, followingWords, n - 1), bkTreeMaxDistance + 1, static_cast<int64_t>(n), false);
    } else {
        for (const auto& term : vocabulary.terms) {
            const std::string normalized = normalizeText(term.text());
            if (normalized.empty())
                continue;
            // A term with a space in it is compared only with spaced phrases, never with the word
            // alone or with words joined without a space.
            if (normalized.find(' ') != std::string::npos) {
                for (size_t n = 1; n <= std::min<size_t>(followingWords.size(), 3); ++n)
                    accept(term, stringSimilarity(phraseOf(word, followingWords, n), normalized),
                        static_cast<int64_t>(n + 1));
                continue;
            }
            accept(term, stringSimilarity(word, normalized), 1);
            if (firstFollows)
                accept(term, stringSimilarity(two, normalized) * lengthFactor(two, normalized), 2);
            if (threeLongEnough)
                accept(term, stringSimilarity(three, normalized) * lengthFactor(three, normalized), 3);
        }
    }
    // Equal similarities put the longer span first, and the stable sort keeps the order found for
    // what is still equal. The same term can appear several times with different spans.
    std::stable_sort(candidates.begin(), candidates.end(), [](const CandidateMatch& a, const CandidateMatch& b) {
        if (a.similarity != b.similarity)
            return a.similarity > b.similarity;
        return a.spanLength > b.spanLength;
    });
    return candidates;
}

} // namespace zerrant
