// The recogniser over the tiny v3 set and the tiny CTC pair: a generated
// 46-s recording streamed as 48 kHz capture buffers, its timings, and
// vocabulary boosting of a misheard term.
#include "SlidingWindowTestSupport.h"

#include "ZerrantAudio/ASR/CustomVocabulary/CtcKeywordSpotter.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizer.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizerError.h"
#include "ZerrantAudio/Testing/CtcTinyModels.h"
#include "ZerrantAudio/Testing/CtcTokenizerFixture.h"

#include "Platform/Testing/PrivateUserFolders.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace zerrant {
namespace {

using namespace slidingtest;
namespace ctcTiny = testsupport::CtcTinyModels;

// 736000 samples at 16 kHz are 575 frames of 1280, so whiskey, which fills frames 566 to 568
// (45.28 s to 45.52 s), ends before the recording does.
constexpr int64_t recordingSamples = 736000; // 46 s
constexpr int64_t whiskeyFrame = 566;
// This slot takes the place of words()[10], so "kilo" is never spoken. It starts at frame 255,
// which is 20.4 s: after the first window has ended at 17 s and well before the second ends at 32
// s.
constexpr size_t veloraSlot = 10;

// Word i at frame 25i + 5 (slot 10 holds "velo ra"), whiskey at 566; no
// word straddles a window's edge.
int64_t slotFrame(size_t i) { return 25 * static_cast<int64_t>(i) + 5; }

// Where the second window's own time of "velo ra" lands when read as stream
// time (5 s later), the CTC pair hears the two words and the transcriber
// hears nothing (a silent frame between them, so that no frame averages
// to a word): rescoring at the wrong place keeps the words.
constexpr int64_t decoyFrame = 317;

// Gives 25 runs of three frames: 22 slots, two decoys and whiskey. The decoys fill frames 317 to
// 319 and 321 to 323, inside the gap between slot 12 (305 to 307) and slot 13 (330 to 332), so
// they overlap no spoken word. A change to the slot spacing has to keep that gap free.
Spoken recording()
{
    Spoken spoken;
    for (size_t i = 0; i < 22; ++i)
        spoken.emplace_back(slotFrame(i), i == veloraSlot ? veloraLevel : wordLevel(i));
    // The level of a decoy is the token id itself in the CTC tokenizer, not one of the
    // transcriber's word levels.
    spoken.emplace_back(decoyFrame, static_cast<int>(testsupport::CtcTokenizerFixture::tokenId("\u2581velo")));
    spoken.emplace_back(decoyFrame + 4, static_cast<int>(testsupport::CtcTokenizerFixture::tokenId("\u2581ra")));
    spoken.emplace_back(whiskeyFrame, wordLevel(22));
    return spoken;
}

// Words heard in 32-45 s come with probability 0.5: the first flush
// window is not confirmed.
std::map<size_t, float> recordingProbabilities()
{
    // Only slots 16 to 21 are listed, which start between 32.4 s and 42.4 s. Words left out of the
    // map, whiskey among them, get 0.9 from script(), so the last window can be confirmed again.
    std::map<size_t, float> probabilities;
    for (size_t i = 16; i < 22; ++i)
        probabilities[i] = 0.5f;
    return probabilities;
}

// Covers the half-open range [from, to): wordsText(9, 16, true) gives "juliet VeloRA lima mike
// november oscar papa". The flag changes slot 10 only, so a range without that slot reads the same
// either way.
std::string wordsText(size_t from, size_t to, bool boosted)
{
    std::string text;
    for (size_t i = from; i < to; ++i) {
        text += text.empty() ? "" : " ";
        text += i == veloraSlot ? (boosted ? "VeloRA" : "velo ra") : words()[i];
    }
    return text;
}

// Member order matters here. The private user folders exist before the constructor body writes
// into the default cache directory, and both model sets are destroyed before the folders they were
// loaded from.
struct SlidingTinyWorld {
    platform::testsupport::PrivateUserFolders userFolders;
    platform::TemporaryFolder folder;
    AsrModels models = writeTinySet(folder.path(), recordingProbabilities());
    std::optional<CtcModels> ctcModels;

    // Without a tokenizer the CTC set still loads, but vocabulary() cannot be used on such a
    // world, because it reads the tokenizer from the same folder.
    explicit SlidingTinyWorld(bool withTokenizer = true)
    {
        const auto ctcFolder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
        ctcTiny::Repository repository;
        repository.withTokenizer = withTokenizer;
        ctcTiny::writeRepository(ctcFolder, repository);
        ctcModels = CtcModels::loadDirect(ctcFolder, CtcModelVariant::ctc110m);
    }

    // Returns fillers + 1 terms with "VeloRA" at the front, a place that other tests read back
    // through terms.front().
    CustomVocabularyContext vocabulary(size_t fillers = 0) const
    {
        const auto tokenizer = CtcTokenizer::load(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m));
        CustomVocabularyContext context;
        // This term carries its CTC token ids from the start, while the fillers are given as text
        // alone.
        context.terms.emplace_back("VeloRA", 10.0f, std::nullopt, std::nullopt, tokenizer.encode("VeloRA"));
        for (size_t i = 0; i < fillers; ++i)
            context.terms.emplace_back("filler" + std::to_string(i));
        return context;
    }
};

// A model pass that hears "velo ra" with confidence 0.9 at the given frames.
SlidingWindowAsrManager::ModelPass heardVeloRa(std::vector<int64_t> frames)
{
    // The audio and the decoder state are ignored, so every pass gives the same two tokens. The
    // frames are captured by value because the pass is kept and called after this function has
    // returned. Their count is left to the caller: {10, 11} matches the two tokens and {10} does
    // not.
    return [frames](AsrManager&, std::span<const float>, int64_t, TdtDecoderState&, bool) {
        TdtHypothesis hypothesis;
        hypothesis.ySequence = {velo, ra};
        hypothesis.timestamps = frames;
        hypothesis.tokenConfidences = {0.9f, 0.9f};
        return hypothesis;
    };
}

// Starts the recogniser on the 17 s of silence that make one confirmable
// window, and returns that window's update.
std::optional<SlidingWindowTranscriptionUpdate> firstWindowOfSilence(SlidingWindowAsrManager& recogniser)
{
    // The receiver is taken before the start and before any audio, so the first window's update
    // has somewhere to go. 272000 samples are exactly 17 s, enough for one window and no second
    // one.
    auto updates = recogniser.transcriptionUpdates();
    recogniser.start();
    for (const auto& buffer : captureBuffers(std::vector<float>(272000, 0.0f), false))
        recogniser.streamAudio(buffer);
    return updates.receive();
}

// Runs the whole path with 48 kHz stereo input. The expected texts and times come from the same
// slot tables that made the audio, so a word that is lost, doubled or shifted at a window's edge
// shows up in the comparison.
TEST(SlidingWindowEndToEnd, ABoostedRecordingFollowsTheScheduleConfirmationAndTimingsAndReplacesTheMisheardTerm)
{
    const KeptLines lines;
    SlidingTinyWorld world;
    SlidingWindowAsrManager recogniser;
    recogniser.configureVocabularyBoosting(world.vocabulary(), *world.ctcModels);
    recogniser.loadModels(world.models);
    auto updates = recogniser.transcriptionUpdates();
    recogniser.start();
    for (const auto& buffer : captureBuffers(spokenAudio(recording(), recordingSamples), true))
        recogniser.streamAudio(buffer);

    // Two windows while streaming (17 s, 32 s), before finish() is called.
    std::vector<SlidingWindowTranscriptionUpdate> all;
    // Both updates are awaited before finish(), which proves that streaming alone produces them
    // and not the flush at the end.
    for (int i = 0; i < 2; ++i) {
        auto update = updates.receive();
        ASSERT_TRUE(update);
        all.push_back(std::move(*update));
    }
    const std::string final = recogniser.finish();
    // drained() polls and stops at the first empty answer, so it may run only after finish(), once
    // the remaining updates have been sent.
    for (auto& update : drained(updates))
        all.push_back(std::move(update));
    ASSERT_EQ(all.size(), 4u);

    // The cuts follow from the slot times. Slot 8 starts at 16.4 s, before 17 s, and slot 9 at
    // 18.4 s; slot 15 starts at 30.4 s, before 32 s, and slot 16 at 32.4 s. Only the second text
    // is boosted, since slot 10 lies there.
    const std::vector<std::string> texts{wordsText(0, 9, false), wordsText(9, 16, true), wordsText(16, 22, false), "whiskey"};
    const std::vector<bool> confirmed{true, true, false, true};
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].text, texts[i]);
        EXPECT_EQ(all[i].isConfirmed, confirmed[i]);
        EXPECT_EQ(all[i].tokenIds.size(), all[i].tokenTimings.size());
    }
    // An exact count of one over the whole run also rules out a replacement being applied or
    // logged again in another window.
    EXPECT_EQ(lines.count("Vocabulary rescoring applied 1 replacement(s) in streaming chunk"), 1u);
    EXPECT_EQ(lines.count("  'velo ra' \u2192 'VeloRA'"), 1u);

    // Every token once, at its scripted frame of the stream.
    std::vector<std::pair<int, double>> heard;
    for (const auto& update : all)
        for (const auto& timing : update.tokenTimings)
            heard.emplace_back(timing.tokenId, timing.startTime);
    // Rescoring changes the text but not the tokens: the boosted window is still expected to
    // report "velo" and "ra" with their own times. They are one frame apart, at 20.4 s and 20.48
    // s.
    std::vector<std::pair<int, double>> scripted;
    for (size_t i = 0; i < 22; ++i) {
        const double start = static_cast<double>(slotFrame(i)) * 0.08;
        if (i == veloraSlot) {
            scripted.emplace_back(velo, start);
            scripted.emplace_back(ra, start + 0.08);
        } else {
            scripted.emplace_back(wordToken(i), start);
        }
    }
    scripted.emplace_back(wordToken(22), static_cast<double>(whiskeyFrame) * 0.08);
    ASSERT_EQ(heard.size(), scripted.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].first, scripted[i].first) << i;
        EXPECT_NEAR(heard[i].second, scripted[i].second, 1e-6) << i;
    }

    // The third window ends up in the confirmed transcript although its own update was not
    // confirmed, while the last window stays volatile although its update was.
    EXPECT_EQ(recogniser.confirmedTranscript(), texts[0] + " " + texts[1] + " " + texts[2]);
    EXPECT_EQ(recogniser.volatileTranscript(), "whiskey");
    EXPECT_EQ(final, wordsText(0, 22, true) + " whiskey");
}

// Both ways of getting nothing from the spotter, an exception and an empty result, must leave the
// recognised words and the confirmation alone and differ only in the logged line.
TEST(SlidingWindowEndToEnd, WithoutUsableKeywordSpottingWindowsKeepTheirTextAndStayConfirmed)
{
    const struct {
        const char* name;
        bool failingSpotter;
        std::string line;
    } cases[] = {
        {"a failing spotter", true, "warning SlidingWindowASR: Vocabulary rescoring failed: spotter down"},
        {"no log-probabilities", false, "debug SlidingWindowASR: Vocabulary rescoring skipped: no log probs from CTC"},
    };
    SlidingTinyWorld world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KeptLines lines;
        SlidingWindowAsrManager recogniser;
        recogniser.configureVocabularyBoosting(world.vocabulary(), *world.ctcModels);
        recogniser.loadModels(world.models);
        const bool failing = c.failingSpotter;
        recogniser.setKeywordPass([failing](const CtcKeywordSpotter&, std::span<const float>, const CustomVocabularyContext&) {
            if (failing)
                throw std::runtime_error("spotter down");
            // A default result holds no log-probabilities, which is a separate path from the
            // throwing one and is logged at debug level instead of as a warning.
            return SpotKeywordsResult{};
        });
        auto updates = recogniser.transcriptionUpdates();
        recogniser.start();
        // 512000 samples are 32 s, just enough for two windows. spokenAudio() drops what lies
        // beyond, so slot 15 is the last word heard (slot 16 would begin at sample 518400).
        for (const auto& buffer : captureBuffers(spokenAudio(recording(), 512000), false))
            recogniser.streamAudio(buffer);
        updates.receive();
        const auto second = updates.receive();
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->isConfirmed);
        EXPECT_EQ(second->text, wordsText(9, 16, false));
        // Two lines, because each of the two windows tries the keyword pass once and a failure in
        // the first does not switch it off for the second.
        EXPECT_EQ(lines.count(c.line), 2u);
        recogniser.cancel();
    }
}

// Token timings are what ties a keyword to its place, so a window that has none must skip the
// spotter altogether and still deliver its text as confirmed.
TEST(SlidingWindowEndToEnd, AConfirmableWindowWithoutTimingsIsNotRescored)
{
    SlidingTinyWorld world;
    SlidingWindowAsrManager recogniser;
    recogniser.configureVocabularyBoosting(world.vocabulary(), *world.ctcModels);
    recogniser.loadModels(world.models);
    // Two tokens with one frame index: the timings cannot be made.
    recogniser.setModelPass(heardVeloRa({10}));
    // Atomic because the keyword pass may run on another thread than the test.
    std::atomic<int> spotted{0};
    recogniser.setKeywordPass([&](const CtcKeywordSpotter&, std::span<const float>, const CustomVocabularyContext&) {
        ++spotted;
        return SpotKeywordsResult{};
    });
    const auto update = firstWindowOfSilence(recogniser);
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->isConfirmed);
    EXPECT_TRUE(update->tokenTimings.empty());
    EXPECT_EQ(update->text, "velo ra");
    EXPECT_EQ(spotted, 0);
    // Cancelled while the counter is still alive: it is declared after the recogniser and would be
    // destroyed before it, yet the keyword pass refers to it.
    recogniser.cancel();
}

TEST(SlidingWindowEndToEnd, ATokenizerThatDoesNotLoadLeavesNoRescorerAndTheFinalTextComesFromTheTokens)
{
    SlidingTinyWorld world(false);
    SlidingWindowAsrManager recogniser;
    // Built by hand, since world.vocabulary() would itself fail to load the missing tokenizer
    // before the recogniser was even asked.
    CustomVocabularyContext vocabulary;
    vocabulary.terms.emplace_back("VeloRA");
    EXPECT_THROW(recogniser.configureVocabularyBoosting(vocabulary, *world.ctcModels), CtcTokenizerError);
    recogniser.loadModels(world.models);
    recogniser.start();
    for (const auto& buffer : captureBuffers(spokenAudio(recording(), recordingSamples), false))
        recogniser.streamAudio(buffer);
    // A failed configuration leaves the recogniser usable. Slot 10 reads "velo ra" as it was
    // heard, and the decoys add nothing to the text.
    EXPECT_EQ(recogniser.finish(), wordsText(0, 22, false) + " whiskey");
}

// The models load from the temporary folder in both cases and only the place of the tokenizer
// changes, so the second case fails if a fallback to the default folder ever creeps in.
TEST(SlidingWindowEndToEnd, TheTokenizerComesFromTheFolderTheCtcModelsCameFrom)
{
    const struct {
        const char* name;
        bool ownTokenizer;
        bool defaultTokenizer;
    } cases[] = {
        {"only the set's own folder has one", true, false},
        {"only the default folder has one", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a default repository written by one case cannot supply
        // the other with a tokenizer.
        const platform::testsupport::PrivateUserFolders userFolders;
        const platform::TemporaryFolder folder;
        if (c.defaultTokenizer)
            ctcTiny::writeRepository(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m));
        ctcTiny::Repository repository;
        repository.withTokenizer = c.ownTokenizer;
        ctcTiny::writeRepository(folder.path() / "ctc", repository);
        const auto models = CtcModels::loadDirect(folder.path() / "ctc", CtcModelVariant::ctc110m);
        CustomVocabularyContext vocabulary;
        vocabulary.terms.emplace_back("VeloRA");
        SlidingWindowAsrManager recogniser;
        if (c.ownTokenizer)
            EXPECT_NO_THROW(recogniser.configureVocabularyBoosting(vocabulary, models));
        else
            EXPECT_THROW(recogniser.configureVocabularyBoosting(vocabulary, models), CtcTokenizerError);
    }
}

// The second set differs from the first in both variant and vocabulary. A reconfiguration that
// stored either of them before its tokenizer failed would therefore show in the recorded pair.
TEST(SlidingWindowEndToEnd, AReconfigurationWhoseTokenizerFailsKeepsTheBoostingItHad)
{
    SlidingTinyWorld world;
    const platform::TemporaryFolder folder;
    ctcTiny::Repository withoutTokenizer;
    withoutTokenizer.withTokenizer = false;
    ctcTiny::writeRepository(folder.path() / "other", withoutTokenizer);
    const auto other = CtcModels::loadDirect(folder.path() / "other", CtcModelVariant::ctc06b);
    CustomVocabularyContext otherVocabulary;
    otherVocabulary.terms.emplace_back("Quorbin");

    SlidingWindowAsrManager recogniser;
    recogniser.configureVocabularyBoosting(world.vocabulary(), *world.ctcModels);
    EXPECT_THROW(recogniser.configureVocabularyBoosting(otherVocabulary, other), CtcTokenizerError);
    recogniser.loadModels(world.models);
    // Two frames for two tokens, so the timings can be made and the confirmed window does reach
    // the keyword pass.
    recogniser.setModelPass(heardVeloRa({10, 11}));
    // What the confirmed window is spotted with.
    std::mutex seenMutex;
    std::vector<std::pair<CtcModelVariant, std::string>> seen;
    recogniser.setKeywordPass([&](const CtcKeywordSpotter& spotter, std::span<const float>, const CustomVocabularyContext& vocabulary) {
        std::lock_guard lock(seenMutex);
        seen.emplace_back(spotter.models().variant(), vocabulary.terms.front().text());
        return SpotKeywordsResult{};
    });
    const auto update = firstWindowOfSilence(recogniser);
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->isConfirmed);
    recogniser.cancel();
    std::lock_guard lock(seenMutex);
    // Exactly one entry, for one window, and it names the first configuration's models and term
    // together.
    EXPECT_EQ(seen, (std::vector<std::pair<CtcModelVariant, std::string>>{{CtcModelVariant::ctc110m, "VeloRA"}}));
}

TEST(SlidingWindowEndToEnd, TheSetUpLineTellsLargeVocabulariesFromSmallOnes)
{
    SlidingTinyWorld world;
    const struct {
        size_t terms;
        std::string line;
    } cases[] = {
        {10, "info SlidingWindowASR: Vocabulary boosting configured with 10 terms (isLargeVocab: false)"},
        {11, "info SlidingWindowASR: Vocabulary boosting configured with 11 terms (isLargeVocab: true)"},
    };
    for (const auto& c : cases) {
        const KeptLines lines;
        SlidingWindowAsrManager recogniser;
        // "VeloRA" is itself a term, so 9 fillers make the 10 of the small case and 10 fillers
        // make the 11 of the large one. The limit lies between the two.
        recogniser.configureVocabularyBoosting(world.vocabulary(c.terms - 1), *world.ctcModels);
        EXPECT_EQ(lines.count(c.line), 1u) << c.line;
    }
}

} // namespace
} // namespace zerrant
