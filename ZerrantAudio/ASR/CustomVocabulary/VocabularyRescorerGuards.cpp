// The rescorer's forms of a term, its similarity guards and the adaptive weight.
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"

#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>

namespace zerrant {

namespace {

// The growth of the adaptive weight per doubling of the token count.
constexpr float adaptiveCbwGrowth = 0.3F;

// Counts the changes from space to non-space, so repeated spaces add nothing. Only ' ' separates
// words, which is enough for normalised text, where tabs and line feeds have already become
// spaces.
int64_t formWordCount(std::string_view form)
{
    int64_t count = 0;
    bool inWord = false;
    for (char c : form) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

std::string joinedWords(const std::vector<std::string>& words)
{
    std::string joined;
    for (const auto& word : words) {
        if (!joined.empty())
            joined += ' ';
        joined += word;
    }
    return joined;
}

} // namespace

float VocabularyRescorer::Config::adaptiveCbw(float baseCbw, int64_t tokenCount) const
{
    // Terms at or below the reference count keep the base weight, so the logarithm below is
    // positive and a positive weight can only grow.
    if (!useAdaptiveThresholds || referenceTokenCount >= tokenCount)
        return baseCbw;
    // With a reference of 3, a base of 3.0 and 12 tokens, the ratio is 4 and its log2 is 2, which
    // gives 3.0 × (1 + 0.3 × 2) = 4.8.
    const float ratio = static_cast<float>(tokenCount) / static_cast<float>(referenceTokenCount);
    return baseCbw * (1.0F + adaptiveCbwGrowth * std::log2(ratio));
}

void VocabularyRescorer::debug(const std::string& line) const
{
    logger.debug(line);
}

std::vector<VocabularyRescorer::NormalizedForm> VocabularyRescorer::normalizedForms(
    const CustomVocabularyTerm& term) const
{
    std::vector<std::string> texts{term.text()};
    // Entries that differ only in case share their aliases, so each of them is matched by the
    // aliases of all. If the term itself is in the vocabulary its aliases are added twice, and the
    // check on seen drops the second copy.
    for (const auto& entry : vocabulary.terms)
        if (entry.aliases && entry.textLowercased() == term.textLowercased())
            texts.insert(texts.end(), entry.aliases->begin(), entry.aliases->end());
    if (term.aliases)
        texts.insert(texts.end(), term.aliases->begin(), term.aliases->end());

    std::vector<NormalizedForm> forms;
    std::unordered_set<std::string> seen;
    for (const auto& text : texts) {
        std::string normalized = normalizeText(text);
        // Repeats are found after normalising, so "Key-Note!" and "key-note" make one form. The
        // first occurrence sets the position, which puts the term's own text ahead of its aliases.
        if (normalized.empty() || !seen.insert(normalized).second)
            continue;
        // Taken before the push, because the string is moved from there.
        const int64_t count = formWordCount(normalized);
        forms.push_back({std::move(normalized), count});
    }
    return forms;
}

// Both passes use this set to recognise words that already spell some term. Terms too short or
// without tokens are included, so their text is still kept from being rewritten into another term.
std::unordered_set<std::string> VocabularyRescorer::vocabularyFormSet() const
{
    std::unordered_set<std::string> forms;
    auto add = [&forms](const std::string& text) {
        std::string normalized = normalizeText(text);
        if (!normalized.empty())
            forms.insert(std::move(normalized));
    };
    for (const auto& term : vocabulary.terms) {
        add(term.text());
        if (term.aliases)
            for (const auto& alias : *term.aliases)
                add(alias);
    }
    return forms;
}

float VocabularyRescorer::applyLengthGuard(std::string_view originalWord, std::string_view vocabTerm, float similarity,
    float threshold) const
{
    // Counted in characters, not bytes, so an accented letter does not make a word look longer
    // than it is.
    const size_t wordLength = platform::characterCount(originalWord);
    const size_t termLength = platform::characterCount(vocabTerm);
    if (termLength == 0)
        return threshold;
    const float ratio = static_cast<float>(wordLength) / static_cast<float>(termLength);
    if (ratio >= ContextBiasingConstants::lengthRatioThreshold
        || wordLength > static_cast<size_t>(ContextBiasingConstants::shortWordMaxLength))
        return threshold;
    // The maximum means that the guard can only tighten: a caller's threshold above the short-word
    // value stays as it is.
    const float guarded = std::max(threshold, ContextBiasingConstants::shortWordSimilarity);
    if (debugMode && threshold <= similarity)
        debug("    [LENGTH] '" + std::string(originalWord) + "' too short (ratio=" + platform::fixedText(ratio, 2) + "), "
            + "raising threshold to " + platform::fixedText(guarded, 2));
    return guarded;
}

// Only ever raises the threshold. For two words 0.50 becomes 0.55, or 0.85 if either is a
// stopword, while 0.90 stays 0.90.
float VocabularyRescorer::multiWordThreshold(const std::vector<std::string>& normalizedWords, float threshold) const
{
    float guarded = normalizedWords.size() >= 2 ? std::max(threshold, multiWordSpanSimilarity) : threshold;
    if (normalizedWords.size() < 2)
        return guarded;
    const auto& words = stopwords();
    // An exact lookup in a lower-case list, so the words have to be normalised by the caller.
    const bool holdsStopword = std::any_of(normalizedWords.begin(), normalizedWords.end(),
        [&words](const std::string& word) { return words.contains(word); });
    if (!holdsStopword)
        return guarded;
    guarded = std::max(guarded, ContextBiasingConstants::stopwordSpanSimilarity);
    if (debugMode)
        debug("    [STOPWORD] span '" + joinedWords(normalizedWords) + "' contains stopword, " + "raising threshold to "
            + platform::fixedText(guarded, 2));
    return guarded;
}

// The answer depends on the word alone; termText is used just for the debug line.
bool VocabularyRescorer::isStopwordSkip(std::string_view normalizedWord, std::string_view termText) const
{
    if (!stopwords().contains(std::string(normalizedWord)))
        return false;
    if (debugMode)
        debug("    [STOPWORD] '" + std::string(normalizedWord) + "' is a stopword, skipping replacement with '"
            + std::string(termText) + "'");
    return true;
}

} // namespace zerrant
