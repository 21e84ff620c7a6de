// The rescorer's two passes over a transcribed chunk and how their
// replacements are applied.
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"

#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>

namespace zerrant {

namespace {

// A word of the span is itself close to a form: the words are not one term
// written apart.
constexpr float separateWordSimilarity = 0.9F;
// Shortest term texts that two and three words may be joined into.
constexpr size_t twoWordJoinMinLength = 4;
// This limit and the one above are compared with the character count of the term's own text, even
// when it is an alias that matches.
constexpr size_t threeWordJoinMinLength = 8;

// start + count must stay within texts. An empty entry still gets its separator, so "a", "" and
// "b" give two spaces in a row, unlike text that went through normalizeText.
std::string joinedRange(const std::vector<std::string>& texts, size_t start, size_t count)
{
    std::string joined;
    for (size_t i = start; i < start + count; ++i) {
        if (i > start)
            joined += ' ';
        joined += texts[i];
    }
    return joined;
}

// One call of a pass: its words, as transcribed and normalised, what it
// compares against and the replacements it has found.
struct RescorePass {
    // words, texts and normalized run in parallel: index i is the same transcribed word in all
    // three, and the spans of pending use that index too. Nothing may be inserted or removed in
    // one of them alone.
    std::vector<VocabularyRescorer::WordTiming> words;
    std::vector<std::string> texts;
    std::vector<std::string> normalized;
    std::unordered_set<std::string> formSet;
    // A reference to the caller's matrix, which has to outlive the pass.
    const VocabularyRescorer::LogProbs& logProbs;
    double frameDuration = 0;
    float cbw = 0;
    double marginSeconds = 0;
    // In the order found. applyReplacements sorts stably, so this order decides between
    // replacements of equal length and similarity.
    std::vector<VocabularyRescorer::PendingReplacement> pending;

    RescorePass(const VocabularyRescorer& rescorer, const std::vector<TokenTiming>& tokenTimings,
        const VocabularyRescorer::LogProbs& logProbs, double frameDuration, float cbw, double marginSeconds)
        : words(VocabularyRescorer::buildWordTimings(tokenTimings))
        , logProbs(logProbs)
        , frameDuration(frameDuration)
        , cbw(cbw)
        , marginSeconds(marginSeconds)
    {
        // Without words or frames texts, normalized and formSet stay empty, so a pass has to ask
        // hasWork before it goes on.
        if (!hasWork())
            return;
        for (const auto& word : words) {
            texts.push_back(word.word);
            normalized.push_back(VocabularyRescorer::normalizeText(word.word));
        }
        formSet = rescorer.vocabularyFormSet();
    }

    bool hasWork() const { return !words.empty() && !logProbs.empty(); }

    // Compares words start ..< start + length with the term and keeps a
    // replacement when the term wins.
    void compare(const VocabularyRescorer& rescorer, const CustomVocabularyTerm& term,
        const std::vector<int64_t>& tokens, size_t start, size_t length, float similarity)
    {
        // length must be at least 1 and start + length at most the word count, since the first and
        // last word of the span are read below for its times.
        std::vector<int64_t> indices;
        for (size_t k = start; k < start + length; ++k)
            indices.push_back(static_cast<int64_t>(k));
        VocabularyRescorer::CTCMatchCandidate match{joinedRange(texts, start, length), term.text(), tokens,
            similarity, static_cast<int64_t>(length), std::move(indices), words[start].startTime,
            words[start + length - 1].endTime};
        // The comparison needs the complete match, so match is moved into pending only after the
        // result is known. A losing comparison leaves no trace outside the debug log.
        auto result = rescorer.compareCTCScores(match, logProbs, frameDuration, cbw, marginSeconds);
        if (result.shouldReplace)
            pending.push_back({std::move(match), std::move(result), similarity});
    }

    // The set-up lines both passes start with after their own.
    std::vector<std::string> settingsLines(float minSimilarity) const
    {
        return {"Frame duration: " + platform::fixedText(frameDuration, 4) + "s",
            "CBW: " + platform::shortestText(cbw) + ", Margin: " + platform::shortestText(marginSeconds)
                + "s, MinSimilarity: " + platform::shortestText(minSimilarity)};
    }
};

// The term's CTC ids, else its BPE ids; none when it has neither.
const std::vector<int64_t>* termTokens(const CustomVocabularyTerm& term)
{
    // CTC ids that are present but empty count as no tokens; the BPE ids are consulted only when
    // CTC ids are absent. The pointer leads into the term and is valid no longer than the term is.
    if (term.ctcTokenIds)
        return term.ctcTokenIds->empty() ? nullptr : &*term.ctcTokenIds;
    if (term.tokenIds && !term.tokenIds->empty())
        return &*term.tokenIds;
    return nullptr;
}

// The first similarity is taken whatever its value, later ones only when higher. An empty list of
// forms gives 0.
float bestSimilarity(std::string_view text, const std::vector<std::string>& forms)
{
    float best = 0;
    bool any = false;
    for (const auto& form : forms) {
        const float similarity = VocabularyRescorer::stringSimilarity(text, form);
        if (!any || similarity > best)
            best = similarity;
        any = true;
    }
    return best;
}

// With the limit at 0.9 a single edit among twelve characters (0.92) still resembles a form, while
// one among nine (0.89) does not.
bool resemblesAnyForm(std::string_view text, const std::vector<std::string>& forms)
{
    return std::any_of(forms.begin(), forms.end(), [text](const std::string& form) {
        return VocabularyRescorer::stringSimilarity(text, form) >= separateWordSimilarity;
    });
}

} // namespace

VocabularyRescorer::RescoreOutput VocabularyRescorer::ctcTokenRescore(const std::string& transcript,
    const std::vector<TokenTiming>& tokenTimings, const LogProbs& logProbs, double frameDuration, float cbw,
    double marginSeconds, float minSimilarity) const
{
    // Only the flag is looked at. If it is set but no tree has been built, the word-centric pass
    // still runs and its candidate search scans the terms.
    if (useBKTree)
        return rescoreWordCentric(transcript, tokenTimings, logProbs, frameDuration, cbw, marginSeconds, minSimilarity);
    return rescoreTermCentric(transcript, tokenTimings, logProbs, frameDuration, cbw, marginSeconds, minSimilarity);
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::rescoreWordCentric(const std::string& transcript,
    const std::vector<TokenTiming>& tokenTimings, const LogProbs& logProbs, double frameDuration, float cbw,
    double marginSeconds, float minSimilarity) const
{
    RescorePass pass(*this, tokenTimings, logProbs, frameDuration, cbw, marginSeconds);
    if (!pass.hasWork())
        return {transcript, {}, false};
    const auto& words = pass.words;
    const auto& texts = pass.texts;
    const auto& normalized = pass.normalized;
    if (debugMode) {
        debug("=== VocabularyRescorer (Constrained CTC - Word-Centric) ===");
        debug("Words: " + std::to_string(words.size()) + ", Frames: " + std::to_string(logProbs.size())
            + ", Vocab: " + std::to_string(vocabulary.terms.size()));
        for (const auto& line : pass.settingsLines(minSimilarity))
            debug(line);
        debug(std::string("Mode: ") + (useBKTree ? "BK-tree O(W × log V)" : "Linear scan O(W × V)"));
    }

    for (size_t i = 0; i < words.size(); ++i) {
        // A word of punctuation alone normalises to nothing and can neither be replaced nor start
        // a span.
        if (normalized[i].empty())
            continue;
        std::vector<std::string> following;
        // Stops at the first word that normalises to nothing instead of skipping it. The following
        // words are therefore direct neighbours, and a candidate's span length can be used as the
        // index range i ..< i + span.
        for (size_t j = i + 1; j < words.size() && j <= i + 3 && !normalized[j].empty(); ++j)
            following.push_back(normalized[j]);
        const auto candidates = findCandidateTerms(normalized[i], following, minSimilarity);
        if (candidates.empty())
            continue;
        if (debugMode) {
            std::string listed;
            for (size_t c = 0; c < candidates.size() && c < 5; ++c) {
                if (c > 0)
                    listed += ", ";
                listed += candidates[c].term.text() + "(sim=" + platform::fixedText(candidates[c].similarity, 2)
                    + ", span=" + std::to_string(candidates[c].spanLength) + ")";
            }
            debug("  '" + texts[i] + "' -> " + std::to_string(candidates.size()) + " candidates: " + listed);
        }
        // Every candidate is tried, not just the best one, so several replacements can be pending
        // for the same word. applyReplacements decides between them.
        for (const auto& candidate : candidates) {
            const auto& term = candidate.term;
            if (static_cast<int64_t>(platform::characterCount(term.text())) < vocabulary.minTermLength)
                continue;
            const auto* tokens = termTokens(term);
            if (!tokens)
                continue;
            const auto span = static_cast<size_t>(candidate.spanLength);
            // Makes sure that the joins and iterator ranges below stay within the words.
            if (span < 1 || i + span > words.size())
                continue;
            const std::string phrase = joinedRange(texts, i, span);
            const std::string normalizedPhrase = joinedRange(normalized, i, span);
            // The words already spell the term and are left as transcribed, including their
            // capitals and punctuation.
            if (normalizedPhrase == normalizeText(term.text()))
                continue;
            // A phrase that is a known form is spared if it belongs to another term only. If it is
            // an alias of this term it goes on, as aliases are what should turn into the term's
            // text.
            if (pass.formSet.contains(normalizedPhrase)) {
                const auto forms = normalizedForms(term);
                const bool ownForm = std::any_of(forms.begin(), forms.end(),
                    [&normalizedPhrase](const NormalizedForm& form) { return form.normalized == normalizedPhrase; });
                if (!ownForm) {
                    if (debugMode)
                        debug("  Skipping '" + term.text() + "': phrase '" + phrase + "' matches another vocab term");
                    continue;
                }
            }
            // minSimilarity has already been met in the candidate search. From here on the
            // threshold can only rise: by the multi-word and stopword floors for a span, by the
            // length guard for a single word.
            float threshold = minSimilarity;
            if (span >= 2) {
                threshold = multiWordThreshold(
                    std::vector<std::string>(normalized.begin() + i, normalized.begin() + i + span), threshold);
            } else {
                threshold = applyLengthGuard(normalized[i], term.text(), candidate.similarity, threshold);
                if (isStopwordSkip(normalized[i], term.text()))
                    continue;
            }
            // The CTC scoring runs only for candidates that pass the raised threshold. A
            // similarity equal to the threshold passes.
            if (threshold <= candidate.similarity)
                pass.compare(*this, term, *tokens, i, span, candidate.similarity);
        }
    }
    std::unordered_set<int64_t> used;
    std::vector<RescoringResult> replacements;
    // pending and words are separate members, so moving the one leaves the other intact for the
    // rewriting.
    return applyReplacements(std::move(pass.pending), pass.words, used, replacements);
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::rescoreTermCentric(const std::string& transcript,
    const std::vector<TokenTiming>& tokenTimings, const LogProbs& logProbs, double frameDuration, float cbw,
    double marginSeconds, float minSimilarity) const
{
    RescorePass pass(*this, tokenTimings, logProbs, frameDuration, cbw, marginSeconds);
    if (!pass.hasWork())
        return {transcript, {}, false};
    const auto& texts = pass.texts;
    const auto& normalized = pass.normalized;
    const size_t wordCount = pass.words.size();
    if (debugMode) {
        debug("=== VocabularyRescorer (Constrained CTC - Term-Centric) ===");
        debug("Words: " + std::to_string(wordCount) + ", Frames: " + std::to_string(logProbs.size()));
        for (const auto& line : pass.settingsLines(minSimilarity))
            debug(line);
    }

    // Terms are handled independently and all compared with the words as transcribed: a win for
    // one term changes nothing for the next until applyReplacements runs.
    for (const auto& term : vocabulary.terms) {
        const auto termLength = platform::characterCount(term.text());
        if (static_cast<int64_t>(termLength) < vocabulary.minTermLength) {
            if (debugMode)
                debug("  Skipping '" + term.text() + "': too short (" + std::to_string(termLength) + " < "
                    + std::to_string(vocabulary.minTermLength) + " chars)");
            continue;
        }
        const auto* tokens = termTokens(term);
        if (!tokens)
            continue;
        const auto forms = normalizedForms(term);
        if (forms.empty())
            continue;
        const std::string normalizedTerm = normalizeText(term.text());
        std::unordered_set<std::string> termForms;
        std::vector<std::string> multiWordForms;
        std::vector<std::string> singleWordForms;
        int64_t fewestWords = 0;
        int64_t mostWords = 0;
        for (const auto& form : forms) {
            termForms.insert(form.normalized);
            if (form.wordCount >= 2) {
                // The first multi-word form sets the minimum outright, since a minimum with the
                // initial 0 would stay 0.
                fewestWords = multiWordForms.empty() ? form.wordCount : std::min(fewestWords, form.wordCount);
                mostWords = std::max(mostWords, form.wordCount);
                multiWordForms.push_back(form.normalized);
            } else if (form.wordCount == 1) {
                singleWordForms.push_back(form.normalized);
            }
        }
        // True for text that is a form of some term but not of this one. Entries with the same
        // lower-cased text share their aliases, so those do not block each other.
        auto spellsAnotherTerm = [&](const std::string& text) {
            return pass.formSet.contains(text) && !termForms.contains(text);
        };

        if (!multiWordForms.empty()) {
            // Spans may be one word longer than the longest form, for a term heard in more pieces
            // than it has. Forms of two words search lengths 2 and 3; forms of three and four
            // words search 3 and 4, as four is the limit.
            const int64_t lower = std::max<int64_t>(2, fewestWords);
            const int64_t upper = std::min<int64_t>(4, mostWords + 1);
            // Forms of five or more words are never searched; the term is left out.
            if (lower > upper)
                continue;
            // The floor for spans applies here as well, but the raise for stopwords does not,
            // because multiWordThreshold is not called for these phrases.
            const float threshold = std::max(minSimilarity, multiWordSpanSimilarity);
            for (auto length = static_cast<size_t>(lower);
                 length <= static_cast<size_t>(upper) && length <= wordCount; ++length) {
                for (size_t start = 0; start + length <= wordCount; ++start) {
                    const std::string phrase = joinedRange(texts, start, length);
                    // Normalising the joined phrase drops words of pure punctuation along with
                    // their spaces: "velo", "!" and "ra" become "velo ra". The phrase can thus
                    // have fewer words than length.
                    const std::string normalizedPhrase = normalizeText(phrase);
                    if (normalizedPhrase.empty() || normalizedPhrase == normalizedTerm)
                        continue;
                    if (spellsAnotherTerm(normalizedPhrase)) {
                        if (debugMode)
                            debug("  [MULTI] Skipping '" + term.text() + "': phrase '" + phrase
                                + "' matches another vocab term");
                        continue;
                    }
                    // One-word aliases are left out here; they are compared in the loop over
                    // single words below.
                    const float similarity = bestSimilarity(normalizedPhrase, multiWordForms);
                    if (similarity < threshold)
                        continue;
                    // Overlapping windows may each add a replacement, and no choice between them
                    // is made here.
                    pass.compare(*this, term, *tokens, start, length, similarity);
                }
            }
        }

        if (singleWordForms.empty())
            continue;
        for (size_t i = 0; i < wordCount; ++i) {
            const std::string& word = normalized[i];
            if (word.empty() || word == normalizedTerm)
                continue;
            if (spellsAnotherTerm(word)) {
                if (debugMode)
                    debug("  Skipping '" + term.text() + "': word '" + texts[i] + "' matches another vocab term");
                continue;
            }
            // Starts with the word alone. The two- and three-word joins below take over only when
            // they score strictly higher, so a tie keeps the shorter span.
            float best = bestSimilarity(word, singleWordForms);
            size_t length = 1;
            const std::string* next = i + 1 < wordCount ? &normalized[i + 1] : nullptr;
            const std::string* afterNext = i + 2 < wordCount ? &normalized[i + 2] : nullptr;
            // A next word that is close to a form by itself is not swallowed: in "keynote keynote"
            // each word is judged alone. The length test looks at the term's text.
            if (next && !next->empty() && termLength >= twoWordJoinMinLength
                && !resemblesAnyForm(*next, singleWordForms)) {
                const float joined = bestSimilarity(word + *next, singleWordForms);
                if (joined > best) {
                    best = joined;
                    length = 2;
                }
            }
            // Tested whether or not the two-word join won, since a term heard in three pieces can
            // look poor after two. Both following words must be unlike every single-word form.
            if (next && afterNext && !next->empty() && !afterNext->empty() && termLength >= threeWordJoinMinLength
                && !resemblesAnyForm(*next, singleWordForms) && !resemblesAnyForm(*afterNext, singleWordForms)) {
                const float joined = bestSimilarity(word + *next + *afterNext, singleWordForms);
                if (joined > best) {
                    best = joined;
                    length = 3;
                }
            }
            // Joined words that already spell another term ("velo ra" of a
            // term "Velo Ra") stay that term.
            if (length > 1) {
                // Joined with spaces, because that is how multi-word forms stand in formSet; the
                // text without spaces used for the similarity would not be found there.
                const std::string joinedPhrase = joinedRange(normalized, i, length);
                if (spellsAnotherTerm(joinedPhrase)) {
                    if (debugMode)
                        debug("  Skipping '" + term.text() + "': phrase '" + joinedRange(texts, i, length)
                            + "' matches another vocab term");
                    // Gives up this word for this term altogether, without falling back to the
                    // match of the word alone.
                    continue;
                }
            }
            float threshold = minSimilarity;
            // A single word goes through the length guard and is dropped if it is a stopword. A
            // joined span may contain a stopword but then needs the higher similarity.
            if (length == 1) {
                threshold = applyLengthGuard(word, term.text(), best, threshold);
                if (isStopwordSkip(word, term.text()))
                    continue;
            } else {
                threshold = multiWordThreshold(
                    std::vector<std::string>(normalized.begin() + i, normalized.begin() + i + length), threshold);
            }
            if (threshold <= best)
                pass.compare(*this, term, *tokens, i, length, best);
        }
    }
    std::unordered_set<int64_t> used;
    std::vector<RescoringResult> replacements;
    return applyReplacements(std::move(pass.pending), pass.words, used, replacements);
}

// Greedy: once a replacement has taken its words, later ones that touch any of them are dropped
// whole. With a pair of words at 0.95 and its second word alone at 0.82, the single word goes
// first and the pair is lost.
VocabularyRescorer::RescoreOutput VocabularyRescorer::applyReplacements(std::vector<PendingReplacement> pending,
    std::vector<WordTiming>& words, std::unordered_set<int64_t>& usedIndices,
    std::vector<RescoringResult>& replacements) const
{
    // Span length comes before similarity, and the stable sort leaves full ties in the order in
    // which the pass found them.
    std::stable_sort(pending.begin(), pending.end(), [](const PendingReplacement& a, const PendingReplacement& b) {
        if (a.candidate.spanIndices.size() != b.candidate.spanIndices.size())
            return a.candidate.spanIndices.size() < b.candidate.spanIndices.size();
        return a.similarity > b.similarity;
    });
    const auto wordCount = static_cast<int64_t>(words.size());
    for (const auto& replacement : pending) {
        const auto& indices = replacement.candidate.spanIndices;
        // Checks the whole span before anything is written, so a replacement is never applied in
        // part. An empty span or an index outside the words is passed over.
        const bool usable = !indices.empty() && std::none_of(indices.begin(), indices.end(), [&](int64_t index) {
            return usedIndices.contains(index) || index < 0 || index >= wordCount;
        });
        if (!usable)
            continue;
        // The first word takes the whole term and the rest are emptied, not erased, because the
        // indices of the replacements still to come must keep pointing at the same words.
        words[static_cast<size_t>(indices.front())].word = replacement.result.replacement;
        for (size_t k = 1; k < indices.size(); ++k)
            words[static_cast<size_t>(indices[k])].word.clear();
        usedIndices.insert(indices.begin(), indices.end());
        // The phrase comes from the candidate, as the words themselves have just been overwritten.
        // Entries follow the order of application, which need not be that of the transcript.
        replacements.push_back({replacement.candidate.originalPhrase, replacement.result.originalScore,
            replacement.result.replacement, replacement.result.boostedVocabScore, true, replacement.result.reason});
    }
    // The text is rebuilt from the words with single spaces, so the spacing of the transcript is
    // not carried over even when no replacement was applied. Emptied words are skipped and leave
    // no double space.
    std::string text;
    for (const auto& word : words) {
        if (word.word.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += word.word;
    }
    if (debugMode) {
        debug("Final: " + text);
        debug("Replacements: " + std::to_string(replacements.size()));
        debug(std::string(43, '='));
    }
    // replacements is copied because it belongs to the caller, who also finds words and
    // usedIndices updated. The flag tells whether that list holds anything, so a caller should
    // pass in an empty one.
    return {std::move(text), replacements, !replacements.empty()};
}

} // namespace zerrant
