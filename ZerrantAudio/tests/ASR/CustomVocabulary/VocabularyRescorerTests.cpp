// The rescorer over the tiny CTC set: forms and guards, the CTC-vs-CTC
// comparison on matrices that spell token sequences, both passes, and
// where create finds its tokenizer.
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"

#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizerError.h"
#include "ZerrantAudio/Testing/CtcTinyModels.h"
#include "ZerrantAudio/Testing/CtcTokenizerFixture.h"

#include "Platform/Log/Logging.h"
#include "Platform/Testing/PrivateUserFolders.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/NumberText.h"

#include "TimedTokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zerrant {
namespace {

using testsupport::timedToken;

namespace ctcTiny = testsupport::CtcTinyModels;
using testsupport::CtcTokenizerFixture::tokenId;
using Rescorer = VocabularyRescorer;
namespace fs = std::filesystem;

constexpr double frameSeconds = 0.08;
// At 0.08 s a frame the matrix covers 2.4 s, well past the last token, which ends at 1.04 s.
constexpr int64_t matrixFrames = 30;
// Used negated, as the score of a side that couldn't be scored at all.
constexpr float infinity = std::numeric_limits<float>::infinity();

// The tiny CTC set and its tokenizer, loaded once for the program.
struct TinySet {
    // Stays on disk as long as the set lives. The test of create relies on this, because it reads
    // the tokenizer again from the folder the models were loaded from.
    platform::testsupport::TemporaryFolder folder{"vocabulary-rescorer-"};
    std::optional<CtcModels> models;
    std::shared_ptr<const CtcTokenizer> tokenizer;

    TinySet()
    {
        // The files have to be in place before either load. The models are optional only because
        // they are filled in here rather than in an initialiser list.
        ctcTiny::writeRepository(folder.path());
        models = CtcModels::loadDirect(folder.path(), CtcModelVariant::ctc110m);
        tokenizer = std::make_shared<const CtcTokenizer>(CtcTokenizer::load(folder.path()));
    }
};

const TinySet& tinySet()
{
    // Built on first use and then shared by the tests, so the cost of loading is paid once.
    static const TinySet set;
    return set;
}

// The blank follows the fixture's tokens.
int64_t blankClass()
{
    // Token classes run from 0 to N-1 for N fixture tokens, which makes N both the blank's index
    // and the last column of a matrix row.
    return static_cast<int64_t>(testsupport::CtcTokenizerFixture::tokens().size());
}

CtcKeywordSpotter spotter()
{
    return CtcKeywordSpotter(*tinySet().models, blankClass());
}

CustomVocabularyTerm term(const std::string& text, std::optional<std::vector<std::string>> aliases = std::nullopt)
{
    // The ids come from encoding the text alone; aliases carry none. The fourth argument,
    // tokenIds, is left unset because these tests work with the CTC ids.
    return CustomVocabularyTerm(text, 10.0F, std::move(aliases), std::nullopt, tinySet().tokenizer->encode(text));
}

Rescorer rescorerOf(std::vector<CustomVocabularyTerm> terms, bool debugMode = false)
{
    CustomVocabularyContext vocabulary;
    vocabulary.terms = std::move(terms);
    // Takes the same tokenizer that encoded the terms, so words from the transcript and vocabulary
    // terms are scored with matching ids.
    Rescorer rescorer(spotter(), std::move(vocabulary), tinySet().tokenizer);
    rescorer.debugMode = debugMode;
    return rescorer;
}

// Log-probabilities of `matrixFrames` rows: each listed frame spells its
// class (0), every other frame is blank; everything else is -20, so scores
// come out as whole numbers.
Rescorer::LogProbs spelled(const std::map<int64_t, int64_t>& classes)
{
    const int64_t blank = blankClass();
    // One column more than there are tokens, so that index `blank` is valid.
    Rescorer::LogProbs rows(matrixFrames, std::vector<float>(blank + 1, -20.0F));
    for (int64_t frame = 0; frame < matrixFrames; ++frame) {
        const auto found = classes.find(frame);
        // Exactly one class per row gets 0. With veloraAudio, frame 6 has 0 for "▁velora" and -20
        // for the blank, while frame 7 has 0 for the blank.
        rows[frame][found == classes.end() ? blank : found->second] = 0.0F;
    }
    return rows;
}

// "velora rocks" and "velo ra rocks", around 0.4-1.0 s.
const std::map<int64_t, int64_t> veloraAudio{{6, tokenId("\u2581velora")}, {11, tokenId("\u2581rocks")}};
// Frames 5, 7 and 11 begin at 0.40, 0.56 and 0.88 s, so each piece falls within its token's times
// in the transcript below.
const std::map<int64_t, int64_t> veloRaAudio{
    {5, tokenId("\u2581velo")}, {7, tokenId("\u2581ra")}, {11, tokenId("\u2581rocks")}};

// The transcript "velo ra rocks" at the frames of the audio above.
const std::vector<TokenTiming> veloRaRocks{
    timedToken("\u2581velo", 0.40, 0.56), timedToken("\u2581ra", 0.56, 0.72), timedToken("\u2581rocks", 0.80, 1.04)};

struct Rescored {
    Rescorer::RescoreOutput termCentric;
    Rescorer::RescoreOutput wordCentric;
};

// The rescorer is taken by value, since switching to the tree changes its state and the caller's
// object has to stay as it was. The term-centric pass runs first, while useBKTree is still false;
// both passes get identical input, so their outputs can be compared directly.
Rescored rescoredBoth(Rescorer rescorer, const std::vector<TokenTiming>& tokens, const Rescorer::LogProbs& logProbs,
    const std::string& transcript = "velo ra rocks")
{
    Rescored rescored;
    rescored.termCentric = rescorer.ctcTokenRescore(transcript, tokens, logProbs, frameSeconds, 3.0F, 0.5, 0.5F);
    rescorer.useBKTree = true;
    // Built from this copy's own terms, after the flag is set and before the second call that
    // searches it.
    rescorer.bkTree = BKTree(rescorer.vocabulary.terms);
    rescored.wordCentric = rescorer.ctcTokenRescore(transcript, tokens, logProbs, frameSeconds, 3.0F, 0.5, 0.5F);
    return rescored;
}

// The lines the rescorer writes while the object lives.
class RescorerLines {
public:
    const std::vector<std::string>& lines() const { return lines_; }

private:
    // Declared before the sink, so the sink is detached before the list it appends to is
    // destroyed.
    std::vector<std::string> lines_;
    // The debug level given at the end lets the trace through, and the filter inside then keeps
    // this category's debug lines only.
    platform::ScopedLogSink scope_{[this](const platform::LogRecord& record) {
                                       if (record.category == "VocabularyRescorer"
                                           && record.level == platform::LogLevel::debug)
                                           lines_.push_back(record.message);
                                   },
        platform::LogLevel::debug};
};

TEST(VocabularyRescorer, FormsOfATermIncludeTheAliasesOfEntriesWithTheSameText)
{
    const auto velora = term("VeloRA", std::vector<std::string>{"velo ra", "Velo-RA", "VELO RA"});
    const auto namesake = term("velora", std::vector<std::string>{"Vee Lora"});
    const auto rescorer = rescorerOf({velora, namesake, term("Rocks", std::vector<std::string>{"", "!!"})});

    using Form = Rescorer::NormalizedForm;
    // Each form is normalised text with its word count. "VELO RA" becomes "velo ra" and is dropped
    // as a duplicate. A hyphen doesn't split, so "velo-ra" counts as one word. "Vee Lora" comes
    // from the other entry, whose text also normalises to "velora".
    EXPECT_EQ(rescorer.normalizedForms(velora),
        (std::vector<Form>{{"velora", 1}, {"velo ra", 2}, {"velo-ra", 1}, {"vee lora", 2}}));
    // The empty alias and "!!" normalise to nothing and add no form.
    EXPECT_EQ(rescorer.normalizedForms(rescorer.vocabulary.terms[2]), (std::vector<Form>{{"rocks", 1}}));
    // The union over all terms, by which the passes can tell that words already spell something in
    // the vocabulary.
    EXPECT_EQ(rescorer.vocabularyFormSet(),
        (std::unordered_set<std::string>{"velora", "velo ra", "velo-ra", "vee lora", "rocks"}));
}

TEST(VocabularyRescorer, GuardsRaiseTheThresholdOfShortWordsAndStopwordSpans)
{
    RescorerLines log;
    const auto rescorer = rescorerOf({term("VeloRA")}, true);
    // The guards raise a threshold and don't lower it. Two words lift 0.5 to 0.55, a stopword
    // among them lifts it to 0.85, and 0.9 stays because it is already stricter than either.
    const struct {
        std::vector<std::string> words;
        float threshold;
        float guarded;
    } spans[] = {
        {{"velo", "ra"}, 0.5F, 0.55F},
        {{"the", "velo"}, 0.5F, 0.85F},
        {{"velo", "ra"}, 0.9F, 0.9F},
        {{"velo"}, 0.5F, 0.5F},
        {{"the"}, 0.5F, 0.5F}, // a single word is the stopword guard's, not this one's
    };
    for (const auto& c : spans)
        EXPECT_FLOAT_EQ(rescorer.multiWordThreshold(c.words, c.threshold), c.guarded) << c.words.front();

    // The ratio is the word's length over the term's. "gpt" against "ChatGPT" is 3/7, or 0.43, and
    // the threshold rises to 0.80. "rock" against "rocks" is 4/5, close enough to be left at 0.5.
    const struct {
        std::string word;
        std::string term;
        float similarity;
        float guarded;
    } words[] = {
        {"gpt", "ChatGPT", 0.6F, 0.80F},     // ratio 3/7
        {"gpt", "ChatGPT", 0.3F, 0.80F},     // guarded, but the threshold alone turns it away: no line
        {"velo", "VeloRA", 0.67F, 0.80F},    // ratio 4/6
        {"rock", "rocks", 0.8F, 0.5F},       // ratio 0.8
        {"veloa", "VeloRAAAAA", 0.5F, 0.5F}, // five characters are not short
    };
    for (const auto& c : words)
        EXPECT_FLOAT_EQ(rescorer.applyLengthGuard(c.word, c.term, c.similarity, 0.5F), c.guarded) << c.word;
    // The caller's 0.85 is already above 0.80 and is kept. The trace line still appears, since the
    // similarity of 0.9 had passed the threshold.
    EXPECT_FLOAT_EQ(rescorer.applyLengthGuard("gpt", "ChatGPT", 0.9F, 0.85F), 0.85F);

    EXPECT_TRUE(rescorer.isStopwordSkip("the", "VeloRA"));
    EXPECT_FALSE(rescorer.isStopwordSkip("velo", "VeloRA"));
    EXPECT_FALSE(rescorer.isStopwordSkip("The", "VeloRA")); // words arrive normalised
    // The order follows the calls above. Raising the threshold to 0.55 for an ordinary two-word
    // span leaves no line, so only the stopword span shows up from the first table.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "    [STOPWORD] span 'the velo' contains stopword, raising threshold to 0.85",
                               "    [LENGTH] 'gpt' too short (ratio=0.43), raising threshold to 0.80",
                               "    [LENGTH] 'velo' too short (ratio=0.67), raising threshold to 0.80",
                               "    [LENGTH] 'gpt' too short (ratio=0.43), raising threshold to 0.85",
                               "    [STOPWORD] 'the' is a stopword, skipping replacement with 'VeloRA'",
                           }));
}

// Candidates as "text sim span", similarities to three decimals.
std::vector<std::string> shown(const std::vector<Rescorer::CandidateMatch>& candidates)
{
    std::vector<std::string> lines;
    for (const auto& candidate : candidates)
        lines.push_back(candidate.term.text() + " " + platform::fixedText(candidate.similarity, 3) + " "
            + std::to_string(candidate.spanLength));
    return lines;
}

// Works on a copy and returns it, so the same rescorer can be searched linearly and by tree in one
// test.
Rescorer withTree(Rescorer rescorer)
{
    rescorer.useBKTree = true;
    rescorer.bkTree = BKTree(rescorer.vocabulary.terms);
    return rescorer;
}

TEST(VocabularyRescorer, CandidateSearchComparesTheWordAloneJoinedAndAsAPhrase)
{
    // The similarity is 1 - edits / longer length: "velo" to "velora" is 2 edits over 6, hence
    // 0.667. Joined words also lose by the square root of the length ratio. "veloramax" to
    // "velora" is 3 edits over 9, so 0.667, times sqrt(6/9) gives 0.544.
    const auto linear = rescorerOf({term("VeloRA"), term("Velo Ra Max"), term("Rocks")});
    const std::vector<std::string> following{"ra", "max"};
    // A one-word term meets the word and its concatenations, a phrase term
    // only phrases; equal similarities put the longer span first.
    EXPECT_EQ(shown(linear.findCandidateTerms("velo", following, 0.5F)),
        (std::vector<std::string>{"Velo Ra Max 1.000 3", "VeloRA 1.000 2", "VeloRA 0.667 1", "Velo Ra Max 0.636 2",
            "VeloRA 0.544 3"}));
    // The tree compares with the lower-cased text, phrases of the term included,
    // within a distance budget of min(3, 0.5 × length) (4 for phrases).
    EXPECT_EQ(shown(withTree(linear).findCandidateTerms("velo", following, 0.5F)),
        (std::vector<std::string>{"Velo Ra Max 1.000 3", "VeloRA 1.000 2", "VeloRA 0.857 2", "Velo Ra Max 0.740 3",
            "VeloRA 0.667 1", "VeloRA 0.544 3"}));

    // "velo" is 3 edits from "velo ra", beyond its budget of 2; the phrase
    // "velo ra max" is 4 edits away, within its budget of 4.
    EXPECT_EQ(shown(withTree(rescorerOf({term("Velo Ra")})).findCandidateTerms("velo", following, 0.5F)),
        (std::vector<std::string>{"Velo Ra 1.000 2", "Velo Ra 0.794 2", "Velo Ra 0.636 3"}));

    // Three words shorter than six characters are not joined.
    EXPECT_EQ(shown(rescorerOf({term("Abcd")}).findCandidateTerms("ab", {"c", "d"}, 0.5F)),
        (std::vector<std::string>{"Abcd 0.650 2", "Abcd 0.500 1"}));
    // A threshold of 0 would admit anything, so the empty result comes from the empty word itself.
    EXPECT_TRUE(linear.findCandidateTerms("", following, 0.0F).empty());
    // Comparisons with NaN are false; such a threshold has to yield no candidates instead of
    // letting all of them through.
    EXPECT_TRUE(withTree(linear).findCandidateTerms("velo", following, std::nanf("")).empty());
}

Rescorer::CTCMatchCandidate veloRaCandidate()
{
    // Covers the first two words of the transcript. The times are those words' outer limits, and
    // they decide which frames the comparison looks at.
    return {"velo ra", "VeloRA", tinySet().tokenizer->encode("VeloRA"), 1.0F, 2, {0, 1}, 0.40, 0.72};
}

TEST(VocabularyRescorer, TheTermReplacesTheWordsWhenItsBoostedScoreIsHigher)
{
    const auto rescorer = rescorerOf({term("VeloRA")});
    // The audio holds "▁velora" and neither piece of the phrase. The term scores 0 plus the weight
    // of 3, against -20 for the words. Two missing pieces give -20 and not -40, so a longer token
    // sequence isn't punished for its length.
    const auto won = rescorer.compareCTCScores(veloRaCandidate(), spelled(veloraAudio), frameSeconds, 3.0F, 0.5);
    EXPECT_TRUE(won.shouldReplace);
    EXPECT_EQ(won.boostedVocabScore, 3.0F); // spelled, with the weight of a short term
    EXPECT_EQ(won.originalScore, -20.0F);   // neither "▁velo" nor "▁ra" is there
    EXPECT_EQ(won.replacement, "VeloRA");
    EXPECT_EQ(won.reason, "CTC-vs-CTC (multi-word): 'VeloRA'=3.00 > 'velo ra'=-20.00");

    // The same candidate on audio that spells the two words: the term scores -20 + 3 = -17 and
    // loses to 0. The weight helps the term but can't outweigh clear audio.
    const auto kept = rescorer.compareCTCScores(veloRaCandidate(), spelled(veloRaAudio), frameSeconds, 3.0F, 0.5);
    EXPECT_FALSE(kept.shouldReplace);
    EXPECT_EQ(kept.originalScore, 0.0F);
    // "> " between the scores whatever the decision
    EXPECT_EQ(kept.reason, "CTC-vs-CTC (multi-word): 'VeloRA'=-17.00 > 'velo ra'=0.00");

    // A capital at the start of the replaced words carries over to a lower-case term, as at the
    // start of a sentence. In the first comparison "VeloRA" kept its own capitals.
    auto capitalised = veloRaCandidate();
    capitalised.originalPhrase = "Velo ra";
    capitalised.vocabTerm = "velora";
    EXPECT_EQ(rescorer.compareCTCScores(capitalised, spelled(veloraAudio), frameSeconds, 3.0F, 0.5).replacement,
        "Velora");
}

TEST(VocabularyRescorer, EqualScoresKeepTheWords)
{
    const auto rescorer = rescorerOf({term("VeloRA")});
    auto candidate = veloRaCandidate();
    // Gives the term the ids of the phrase itself, so both sides score the same tokens in the same
    // window and tie exactly.
    candidate.vocabTokens = tinySet().tokenizer->encode(candidate.originalPhrase);
    const auto logProbs = spelled(veloRaAudio);
    const auto equal = rescorer.compareCTCScores(candidate, logProbs, frameSeconds, 0.0F, 0.5);
    EXPECT_EQ(equal.originalScore, equal.boostedVocabScore);
    EXPECT_FALSE(equal.shouldReplace);
    // Replacing needs a strictly higher score; a weight of 0.01 is enough to break the tie.
    EXPECT_TRUE(rescorer.compareCTCScores(candidate, logProbs, frameSeconds, 0.01F, 0.5).shouldReplace);
}

TEST(VocabularyRescorer, NoEvidenceNeverReplaces)
{
    const auto logProbs = spelled(veloraAudio);
    const auto rescorer = rescorerOf({term("VeloRA")});
    // Frame timings that give no window: neither side scores.
    for (double frameDuration : {0.0, -0.08, std::nan(""), std::numeric_limits<double>::infinity(), 1e-320}) {
        // The window comes from dividing times by the frame duration. Zero, a negative, NaN and
        // infinity allow no useful quotient, and 0.40 / 1e-320 overflows to infinity, so 1e-320
        // fails although it is positive.
        const auto result = rescorer.compareCTCScores(veloRaCandidate(), logProbs, frameDuration, 3.0F, 0.5);
        EXPECT_FALSE(result.shouldReplace) << frameDuration;
        EXPECT_EQ(result.originalScore, -infinity) << frameDuration;
        // Adding the weight to negative infinity changes nothing, and two equal infinities don't
        // satisfy the strict comparison, so the words stay.
        EXPECT_EQ(result.boostedVocabScore, -infinity) << frameDuration;
    }
    // At 0.08 s a frame, 60 s is frame 750, and the matrix ends at 30.
    auto late = veloRaCandidate();
    late.spanStartTime = 60.0;
    late.spanEndTime = 61.0; // beyond the matrix: an empty window
    EXPECT_FALSE(rescorer.compareCTCScores(late, logProbs, frameSeconds, 3.0F, 0.5).shouldReplace);

    // A copy, so that the rescorer above keeps its tokenizer.
    auto withoutTokenizer = rescorer;
    withoutTokenizer.ctcTokenizer = nullptr;
    const auto untokenized = withoutTokenizer.compareCTCScores(veloRaCandidate(), logProbs, frameSeconds, 3.0F, 0.5);
    EXPECT_FALSE(untokenized.shouldReplace);
    EXPECT_EQ(untokenized.originalScore, -infinity);
    // The term can still be scored, because the candidate brings its ids along; the words can't be
    // encoded. 0 beats negative infinity, so the refusal has to be decided explicitly and not left
    // to the comparison.
    EXPECT_EQ(untokenized.boostedVocabScore, 0.0F); // no weight added
    EXPECT_EQ(untokenized.replacement, "VeloRA");
    EXPECT_EQ(untokenized.reason, "No tokenizer available");
}

TEST(VocabularyRescorer, ComparisonTraceShowsScoresAndWeight)
{
    // The results of the comparisons are ignored in this test; only the lines they write matter.
    RescorerLines log;
    auto rescorer = rescorerOf({term("VeloRA")}, true);
    rescorer.compareCTCScores(veloRaCandidate(), spelled(veloraAudio), frameSeconds, 2.5F, 0.5);
    // With adaptive weights the trace names the base and the token count; without them it prints
    // the plain weight. The first call therefore has to come before this line.
    rescorer.config.useAdaptiveThresholds = false;
    auto single = veloRaCandidate();
    single.originalPhrase = "velo";
    single.spanLength = 1;
    // Printed with two decimals, so 0.666 appears as 0.67. The times stay those of the two-word
    // candidate, which is why both traces show the same span.
    single.similarity = 0.666F;
    rescorer.compareCTCScores(single, spelled(veloRaAudio), frameSeconds, 2.5F, 0.5);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "  [MULTI] 'velo ra' vs 'VeloRA' (sim=1.00, span=2)",
                               "    TDT span: [0.40-0.72s]",
                               "    CTC('velo ra'): -20.00",
                               "    CTC('VeloRA'): 0.00 + cbw=adaptive=2.50 (base=2.5, tokens=1) = 2.50",
                               "    -> REPLACE (vocab > original)",
                               "  'velo' vs 'VeloRA' (sim=0.67, span=1)",
                               "    TDT span: [0.40-0.72s]",
                               "    CTC('velo'): 0.00",
                               "    CTC('VeloRA'): -20.00 + cbw=2.50 = -17.50",
                               "    -> KEEP (vocab <= original)",
                           }));
}

TEST(VocabularyRescorer, AudioThatSpellsTheTermJoinsTheWordsIntoIt)
{
    // "velo" and "ra" merge into one word, while "rocks" is outside the span and survives.
    const auto rescored = rescoredBoth(rescorerOf({term("VeloRA")}), veloRaRocks, spelled(veloraAudio));
    const auto& output = rescored.termCentric;
    EXPECT_EQ(output.text, "VeloRA rocks");
    EXPECT_TRUE(output.wasModified);
    ASSERT_EQ(output.replacements.size(), 1U);
    const auto& replacement = output.replacements[0];
    EXPECT_EQ(replacement.originalWord, "velo ra");
    EXPECT_EQ(replacement.replacementWord, "VeloRA");
    EXPECT_TRUE(replacement.shouldReplace);
    EXPECT_EQ(replacement.originalScore, -20.0F);
    EXPECT_EQ(replacement.replacementScore, 3.0F);
    // Only the fixed opening is compared here; the full wording is checked where the scores are
    // compared directly.
    EXPECT_EQ(replacement.reason.substr(0, 25), "CTC-vs-CTC (multi-word): ");
    // The BK-tree search finds the same span and makes the same decision.
    EXPECT_EQ(rescored.wordCentric, output);
}

TEST(VocabularyRescorer, PassesTraceTheirWork)
{
    auto rescorer = rescorerOf({term("VeloRA")}, true);
    // Both passes go through the same comparison, so they can share these lines.
    const std::vector<std::string> replaced{
        "  [MULTI] 'velo ra' vs 'VeloRA' (sim=1.00, span=2)",
        "    TDT span: [0.40-0.72s]",
        "    CTC('velo ra'): -20.00",
        "    CTC('VeloRA'): 0.00 + cbw=adaptive=3.00 (base=3.0, tokens=1) = 3.00",
        "    -> REPLACE (vocab > original)",
    };
    const std::vector<std::string> finished{
        "Final: VeloRA rocks", "Replacements: 1", "==========================================="};
    // Takes the parts by value and flattens them, so an expected trace can be put together from
    // shared blocks.
    auto joined = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> lines;
        for (auto& part : parts)
            lines.insert(lines.end(), part.begin(), part.end());
        return lines;
    };
    {
        RescorerLines log;
        rescorer.ctcTokenRescore("velo ra rocks", veloRaRocks, spelled(veloraAudio), frameSeconds, 3.0F, 0.5, 0.5F);
        EXPECT_EQ(log.lines(),
            joined({{"=== VocabularyRescorer (Constrained CTC - Term-Centric) ===", "Words: 3, Frames: 30",
                        "Frame duration: 0.0800s", "CBW: 3.0, Margin: 0.5s, MinSimilarity: 0.5"},
                replaced, finished}));
    }
    RescorerLines log;
    // withTree copies the rescorer, debug mode included, so this pass traces as well.
    withTree(rescorer).ctcTokenRescore(
        "velo ra rocks", veloRaRocks, spelled(veloraAudio), frameSeconds, 3.0F, 0.5, 0.5F);
    // The tree reaches the span twice: joined as "velora" at 1.00, and as the phrase "velo ra", 1
    // edit over 7, at 0.86. Both are compared and both would replace, yet only one replacement is
    // counted because they cover the same words. The third candidate, "velo" alone at 0.67, falls
    // below the raised 0.80 and gets no comparison.
    auto second = replaced;
    second[0] = "  [MULTI] 'velo ra' vs 'VeloRA' (sim=0.86, span=2)";
    EXPECT_EQ(log.lines(),
        joined({{"=== VocabularyRescorer (Constrained CTC - Word-Centric) ===", "Words: 3, Frames: 30, Vocab: 1",
                    "Frame duration: 0.0800s", "CBW: 3.0, Margin: 0.5s, MinSimilarity: 0.5",
                    "Mode: BK-tree O(W \u00d7 log V)",
                    "  'velo' -> 3 candidates: VeloRA(sim=1.00, span=2), VeloRA(sim=0.86, span=2), "
                    "VeloRA(sim=0.67, span=1)"},
            replaced, second, {"    [LENGTH] 'velo' too short (ratio=0.67), raising threshold to 0.80"}, finished}));
}

TEST(VocabularyRescorer, AudioThatSpellsTheWordsKeepsThemAndRebuildsTheText)
{
    // The transcript has stray spaces that the expected text lacks: once there are words and
    // frames, the result is rebuilt from the token timings even if nothing is replaced.
    const auto rescored
        = rescoredBoth(rescorerOf({term("VeloRA")}), veloRaRocks, spelled(veloRaAudio), " velo  ra rocks ");
    EXPECT_EQ(rescored.termCentric, (Rescorer::RescoreOutput{"velo ra rocks", {}, false}));
    EXPECT_EQ(rescored.wordCentric, rescored.termCentric);
}

TEST(VocabularyRescorer, NoWordsOrNoFramesReturnTheTranscriptAsItIs)
{
    // The double and outer spaces in the transcript reveal whether the string was handed back
    // untouched or rebuilt from words.
    const auto rescorer = rescorerOf({term("VeloRA")});
    const Rescorer::RescoreOutput unchanged{" velo  ra ", {}, false};
    EXPECT_EQ(rescorer.ctcTokenRescore(" velo  ra ", {}, spelled(veloraAudio), frameSeconds, 3.0F, 0.5, 0.5F),
        unchanged);
    // A "<blank>" token makes no word, so a list holding nothing else counts as empty.
    EXPECT_EQ(rescorer.ctcTokenRescore(" velo  ra ", {timedToken("<blank>", 0, 1)}, spelled(veloraAudio), frameSeconds,
                  3.0F, 0.5, 0.5F),
        unchanged);
    // Called directly, so that each pass shows its own handling of an empty matrix instead of
    // relying on ctcTokenRescore.
    EXPECT_EQ(rescorer.rescoreWordCentric(" velo  ra ", veloRaRocks, {}, frameSeconds, 3.0F, 0.5, 0.5F), unchanged);
    EXPECT_EQ(rescorer.rescoreTermCentric(" velo  ra ", veloRaRocks, {}, frameSeconds, 3.0F, 0.5, 0.5F), unchanged);
}

TEST(VocabularyRescorer, WordsThatSpellAnotherTermAreLeftAlone)
{
    // The words spell the two-word term "Velo Ra": neither pass turns it into "VeloRA".
    const auto other = rescoredBoth(rescorerOf({term("VeloRA"), term("Velo Ra")}), veloRaRocks, spelled(veloraAudio));
    // The audio spells "velora", and the scores of 3 against -20 would favour the term. What holds
    // it back is that "velo ra" is itself in the vocabulary.
    EXPECT_EQ(other.termCentric, (Rescorer::RescoreOutput{"velo ra rocks", {}, false}));
    EXPECT_EQ(other.wordCentric, other.termCentric);

    // The term-centric pass also leaves a join alone whose first word is a term.
    const auto first = rescorerOf({term("VeloRA"), term("Velo")})
                           .ctcTokenRescore("velo ra rocks", veloRaRocks, spelled(veloraAudio), frameSeconds, 3.0F,
                               0.5, 0.5F);
    EXPECT_FALSE(first.wasModified);

    // An alias of the term itself may still be replaced by its text, once.
    const auto own = rescoredBoth(rescorerOf({term("VeloRA", std::vector<std::string>{"velo ra"})}), veloRaRocks,
        spelled(veloraAudio));
    EXPECT_EQ(own.termCentric.text, "VeloRA rocks");
    // The alias and the joined form both lead to the same two words; whichever is applied first
    // uses them up for the other.
    EXPECT_EQ(own.termCentric.replacements.size(), 1U);
    EXPECT_EQ(own.wordCentric, own.termCentric);
}

TEST(VocabularyRescorer, ATermWhoseOnlyMultiWordAliasHasFiveWordsIsSkipped)
{
    // Words, audio and term are those that led to a replacement elsewhere; the alias of five words
    // is the one difference, and it takes the whole term out of the search.
    const auto rescorer
        = rescorerOf({term("VeloRA", std::vector<std::string>{"the velo of ra rocks"})}, true);
    RescorerLines log;
    const auto output = rescorer.ctcTokenRescore("velo ra rocks", veloRaRocks, spelled(veloraAudio), frameSeconds,
        3.0F, 0.5, 0.5F);
    // The output alone can't tell a skipped term from one that lost the comparison, hence the look
    // at the trace afterwards.
    EXPECT_EQ(output, (Rescorer::RescoreOutput{"velo ra rocks", {}, false}));
    // Not even the one-word form was compared.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("vs 'VeloRA'"), std::string::npos) << line;
}

TEST(VocabularyRescorer, OneWordReplacementsWinOverOverlappingLongerOnes)
{
    const auto rescorer = rescorerOf({term("VeloRA")});
    // Builds an accepted replacement with fixed scores, so the test exercises only how overlaps
    // are settled. The span length follows from the number of indices and has to be read before
    // they are moved away.
    auto pendingOver = [](std::vector<int64_t> indices, float similarity, std::string replacement) {
        Rescorer::PendingReplacement pending;
        pending.candidate.originalPhrase = "phrase " + replacement;
        pending.candidate.spanLength = static_cast<int64_t>(indices.size());
        pending.candidate.spanIndices = std::move(indices);
        pending.result = {true, -9.0F, -1.0F, replacement, "reason " + replacement};
        pending.similarity = similarity;
        return pending;
    };
    std::vector<Rescorer::WordTiming> words{{"zero", 0, 1}, {"one", 1, 2}, {"two", 2, 3}, {"three", 3, 4}};
    // Both containers are filled by the call: the used indices block later overlaps, and the list
    // collects what was applied.
    std::unordered_set<int64_t> used;
    std::vector<Rescorer::RescoringResult> replacements;
    const auto output = rescorer.applyReplacements(
        {pendingOver({2, 3}, 1.0F, "Pair"), pendingOver({2}, 0.6F, "Single"), pendingOver({}, 1.0F, "None"),
            pendingOver({0, 1}, 0.7F, "Front")},
        words, used, replacements);
    // "Single" goes first despite its 0.6, since shorter spans come before longer ones. It takes
    // word 2, so "Pair" over words 2 and 3 is dropped whole and "three" remains. "None" covers no
    // words and is ignored; "Front" finds words 0 and 1 free.
    EXPECT_EQ(output.text, "Front Single three");
    EXPECT_TRUE(output.wasModified);
    ASSERT_EQ(output.replacements.size(), 2U);
    // The results are listed in the order of application, not of position: "Single" precedes
    // "Front" although it stands later in the text.
    EXPECT_EQ(output.replacements[0],
        (Rescorer::RescoringResult{"phrase Single", -9.0F, "Single", -1.0F, true, "reason Single"}));
    EXPECT_EQ(output.replacements[1].replacementWord, "Front");
    // Word 3 isn't marked, as a rejected span claims none of its words.
    EXPECT_EQ(used, (std::unordered_set<int64_t>{0, 1, 2}));
    EXPECT_EQ(replacements, output.replacements);
}

TEST(VocabularyRescorer, CreateTakesTheTokenizerOfTheSpottersOwnSet)
{
    // Has to exist before a default cache directory is looked up, and is kept for the whole test:
    // one such directory is written to, and another is required to be absent.
    platform::testsupport::PrivateUserFolders userFolders;
    const auto folder06b = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b);
    ctcTiny::writeRepository(folder06b);
    const auto models06b = CtcModels::loadDirect(folder06b, CtcModelVariant::ctc06b);
    CustomVocabularyContext vocabulary;
    vocabulary.terms = {term("VeloRA")};

    // No folder is given here, so the tokenizer has to be found through the models inside the
    // spotter.
    const auto rescorer
        = Rescorer::create(CtcKeywordSpotter(models06b, blankClass()), vocabulary, Rescorer::Config{false, 5});
    ASSERT_TRUE(rescorer.ctcTokenizer);
    EXPECT_EQ(rescorer.ctcTokenizer->encode("velo ra"),
        (std::vector<int64_t>{tokenId("\u2581velo"), tokenId("\u2581ra")}));
    EXPECT_EQ(rescorer.config, (Rescorer::Config{false, 5}));
    EXPECT_EQ(rescorer.vocabulary, vocabulary);
    EXPECT_FALSE(rescorer.debugMode);
    // The tree stays off and unbuilt after create; a caller who wants it has to set both the flag
    // and the tree.
    EXPECT_FALSE(rescorer.useBKTree);
    EXPECT_FALSE(rescorer.bkTree);
    EXPECT_EQ(rescorer.bkTreeMaxDistance, 3);
    EXPECT_EQ(rescorer.spotter.models().variant(), CtcModelVariant::ctc06b);

    // The 110M set was loaded from a folder of its own while the variant's
    // default folder is empty: its tokenizer comes from where the set came from.
    ASSERT_FALSE(fs::exists(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m)));
    const auto own = Rescorer::create(spotter(), vocabulary);
    ASSERT_TRUE(own.ctcTokenizer);
    // The encoding equals that of the tokenizer loaded directly from the same folder.
    EXPECT_EQ(own.ctcTokenizer->encode("velo ra"), tinySet().tokenizer->encode("velo ra"));
    // A given folder comes first, whichever it is.
    EXPECT_TRUE(Rescorer::create(spotter(), vocabulary, Rescorer::Config::defaultConfig(), folder06b).ctcTokenizer);
    // The spotter's own folder does hold a tokenizer, so this case shows that an explicit folder
    // is final and there is no falling back.
    const platform::testsupport::TemporaryFolder empty;
    try {
        Rescorer::create(spotter(), vocabulary, Rescorer::Config::defaultConfig(), empty.path());
        // Reached only when create returns normally; without it, a missing exception would let the
        // test pass.
        ADD_FAILURE() << "no tokenizer in the given folder";
    } catch (const CtcTokenizerError& error) {
        EXPECT_EQ(error.kind(), CtcTokenizerError::Kind::tokenizerNotFound);
    }
}

} // namespace
} // namespace zerrant
