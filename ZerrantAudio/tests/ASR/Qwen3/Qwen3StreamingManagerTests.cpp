/*
 * Checks when the streaming manager starts a transcription pass, what audio the pass gets and what
 * is reported, using a scripted recogniser. Tests feed blocks of 16 kHz audio; once enough is new,
 * the manager calls the transcriber, which records the call and answers with a numbered text. For
 * overlaps, a gate holds a pass inside the recogniser while the test thread adds audio, resets or
 * reconfigures, and it must be released before the held call's result is awaited. Further tests
 * cover a racing finish, configuration limits and a real recogniser without models.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3StreamingManager.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrError.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrManager.h"

#include "Platform/Log/Logging.h"
#include "Platform/Testing/Gate.h"
#include "Platform/Testing/RecordedLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zerrant {
namespace {

using StreamingLanguage = Qwen3AsrConfig::Language;
using testing::ElementsAre;
using testing::Pair;

struct StreamingRecognizerCall {
    size_t sampleCount = 0;
    // The -1 marks a call that got no samples; the fixture's samples count up from 0, so it can't
    // be mistaken for one of them.
    float firstSample = -1;
    std::optional<StreamingLanguage> language;
    int maxNewTokens = 0;
};

// Answers "pass N" for its N-th call (or a set reply), fails while `failing`,
// and waits inside the call while its gate is held.
class StreamingScriptedRecognizer {
public:
    Qwen3StreamingManager::Transcriber transcriber()
    {
        // Captures this, so the recogniser must outlive any manager that holds the returned
        // function.
        return [this](std::span<const float> samples, std::optional<StreamingLanguage> language, int maxNewTokens) {
            return transcribe(samples, language, maxNewTokens);
        };
    }

    std::vector<StreamingRecognizerCall> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int mostAtOnce() const
    {
        std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }
    void waitForCalls(size_t count)
    {
        // The count is the total since construction, not the number of new calls. There is no
        // timeout: a pass that never starts hangs the test here.
        std::unique_lock lock(mutex_);
        called_.wait(lock, [&] { return calls_.size() >= count; });
    }
    void setFailing(bool failing)
    {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    void setReply(std::string reply)
    {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }

    platform::testsupport::Gate gate;

private:
    // Records the call before waiting at the gate, so waitForCalls() can return while the pass is
    // still inside. Reply and failure are settled on entry too: a later setReply() or setFailing()
    // affects later calls, not one already held.
    std::string transcribe(std::span<const float> samples, std::optional<StreamingLanguage> language, int maxNewTokens)
    {
        std::string reply;
        bool failing = false;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({samples.size(), samples.empty() ? -1.0f : samples.front(), language, maxNewTokens});
            mostAtOnce_ = std::max(mostAtOnce_, ++running_);
            // The size is read after the push, so the first call answers "pass 1". A failing call
            // uses up a number as well: after a failed second call the next answer is "pass 3".
            reply = reply_.empty() ? "pass " + std::to_string(calls_.size()) : reply_;
            failing = failing_;
        }
        called_.notify_all();
        // Waits without the mutex; otherwise calls() and waitForCalls() would block for as long as
        // the gate is held.
        gate.waitWhileHeld();
        {
            std::lock_guard lock(mutex_);
            // Counted down before a possible throw, so a failed call does not stay in the running
            // count and raise mostAtOnce() later.
            --running_;
        }
        if (failing)
            throw Qwen3AsrError::generationFailed("Models not loaded");
        return reply;
    }

    mutable std::mutex mutex_;
    std::condition_variable called_;
    std::vector<StreamingRecognizerCall> calls_;
    int running_ = 0;
    int mostAtOnce_ = 0;
    bool failing_ = false;
    std::string reply_;
};

// Owns one recogniser and one manager wired to it, plus the counter that numbers the samples. The
// counter goes on across reset() and finish(), so the first sample of a later stream tells how
// much audio came before it: 32000 means two seconds.
class Qwen3StreamingManagerTest : public testing::Test {
protected:
    // Samples numbered on from the last block, so a call shows where its audio began.
    std::vector<float> nextBlock(double seconds)
    {
        // Half a second is 8000 samples. A float holds whole numbers exactly up to 2^24, far above
        // the 512000 samples of the longest test here, so comparing sample values with == is
        // sound.
        std::vector<float> samples(static_cast<size_t>(seconds * 16000));
        for (auto& sample : samples)
            sample = nextSample_++;
        return samples;
    }

    // `blocks` half-second blocks, whatever they report.
    void addHalfSeconds(int blocks)
    {
        for (int block = 0; block < blocks; ++block)
            streaming.addAudio(nextBlock(0.5));
    }

    // Runs fn on a thread of its own; the gate held, it waits there inside
    // the recogniser until the test releases it.
    template <typename Fn>
    auto duringHeldPass(Fn fn)
    {
        // Held before the thread starts, or the pass could run through before the test gets to
        // act.
        recognizer.gate.hold();
        const size_t callsBefore = recognizer.calls().size();
        auto running = std::async(std::launch::async, fn);
        // Also orders the use of nextSample_: a block made inside fn is complete once its pass has
        // begun, so the test thread may then call nextBlock() itself. fn must lead to a pass, or
        // this wait does not end.
        recognizer.waitForCalls(callsBefore + 1);
        // The destructor of a future from std::async waits for its thread, so the gate must be
        // released before the future goes out of scope.
        return running;
    }

    bool logged(platform::LogLevel level, const std::string& message) const
    {
        // Level, subsystem, category and the whole message must match, so a changed wording or
        // number format in the manager's log fails the tests that ask for it.
        for (const auto& line : log_.lines())
            if (line.level == level && line.subsystem == "ZerrantAudio" && line.category == "Qwen3StreamingManager"
                && line.message == message)
                return true;
        return false;
    }

    StreamingScriptedRecognizer recognizer;
    // Declared after the recogniser, because its transcriber points into it: members are built in
    // order and destroyed in reverse.
    Qwen3StreamingManager streaming{recognizer.transcriber()};

private:
    float nextSample_ = 0;
    platform::testsupport::RecordedLog log_;
};

TEST_F(Qwen3StreamingManagerTest, HalfSecondBlocksGiveAResultAtTwoSecondsThenEveryFourBlocks)
{
    std::vector<std::pair<int, double>> reported;
    for (int block = 1; block <= 16; ++block)
        if (const auto result = streaming.addAudio(nextBlock(0.5))) {
            // The list grows before the text is compared, so its size is the number of the pass
            // just made: block 8 is the second entry and must read "pass 2".
            reported.emplace_back(block, result->audioDuration);
            EXPECT_EQ(result->transcript, "pass " + std::to_string(reported.size()));
            EXPECT_FALSE(result->isFinal);
        }

    EXPECT_THAT(reported, ElementsAre(Pair(4, 2.0), Pair(8, 4.0), Pair(12, 6.0), Pair(16, 8.0)));
    const auto calls = recognizer.calls();
    ASSERT_EQ(calls.size(), 4u);
    for (size_t i = 0; i < calls.size(); ++i) {
        // Every pass transcribes the whole buffer again, with no language and the full budget.
        EXPECT_EQ(calls[i].sampleCount, 32000 * (i + 1));
        EXPECT_EQ(calls[i].firstSample, 0.0f);
        EXPECT_EQ(calls[i].language, std::nullopt);
        EXPECT_EQ(calls[i].maxNewTokens, 512);
    }
    EXPECT_EQ(streaming.currentTranscript(), "pass 4");
    // The dots follow the text even when nothing was cut from it.
    EXPECT_TRUE(logged(platform::LogLevel::debug, "Streaming update: 8.0s audio -> \"pass 4...\""));
}

TEST_F(Qwen3StreamingManagerTest, ThirtyTwoSecondsInOneCallAreTrimmedToTheLatestThirty)
{
    // 60 two-byte characters: the log line keeps 50 whole ones.
    std::string reply;
    for (int i = 0; i < 60; ++i)
        reply += "\u00fc";
    recognizer.setReply(reply);

    // 32 s is 512000 samples. The oldest 32000 go and 480000 stay, so the pass begins at the
    // sample numbered 32000. One call gives one pass, although the block holds sixteen chunks of
    // two seconds.
    const auto result = streaming.addAudio(nextBlock(32.0));

    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (Qwen3StreamingResult{reply, 30.0, false}));
    const auto calls = recognizer.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].sampleCount, 480000u);
    EXPECT_EQ(calls[0].firstSample, 32000.0f);
    EXPECT_EQ(streaming.currentAudioDuration(), 30.0);
    EXPECT_TRUE(logged(platform::LogLevel::debug, "Trimmed 32000 samples to stay under 30.000000s limit"));
    // 100 bytes are the 50 characters, each two bytes long in UTF-8.
    EXPECT_TRUE(logged(platform::LogLevel::debug, "Streaming update: 30.0s audio -> \"" + reply.substr(0, 100) + "...\""));
}

TEST_F(Qwen3StreamingManagerTest, FinishRightAfterAPassReportsItsTextWithoutTranscribingAgain)
{
    addHalfSeconds(4);

    // The pass at 2.0 s already covered the whole buffer, so its text is returned as final and the
    // recogniser's call count stays at one.
    EXPECT_EQ(streaming.finish(), (Qwen3StreamingResult{"pass 1", 2.0, true}));

    EXPECT_EQ(recognizer.calls().size(), 1u);
    EXPECT_TRUE(logged(platform::LogLevel::info, "Streaming finished: 2.0s audio"));
    EXPECT_EQ(streaming.currentTranscript(), "");
    EXPECT_EQ(streaming.currentAudioDuration(), 0.0);
    // The next stream starts from nothing: its first pass is again at 2 s.
    std::optional<Qwen3StreamingResult> next;
    for (int block = 0; block < 4; ++block) {
        // Checked before each block, so a result from one of the first three blocks fails here
        // instead of being overwritten.
        EXPECT_FALSE(next);
        next = streaming.addAudio(nextBlock(0.5));
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(next->audioDuration, 2.0);
    // The first stream used samples 0 to 31999; a first sample of 32000 shows that none of them
    // leaked into the second.
    EXPECT_EQ(recognizer.calls().back().firstSample, 32000.0f);
}

void feedStreamingHalfSeconds(Qwen3StreamingManager& streaming, int blocks)
{
    // The samples are constant because the table below compares their number, not their position.
    for (int i = 0; i < blocks; ++i)
        streaming.addAudio(std::vector<float>(8000, 0.25f));
}

TEST(Qwen3StreamingManagerFinish, TranscribesNewAudioOnlyFromTheMinimumOn)
{
    struct Case {
        const char* name;
        std::function<void(Qwen3StreamingManager&)> feed;
        Qwen3StreamingResult expected;
        size_t calls;
        size_t lastCallSamples;
    };
    // The minimum is measured against the whole buffer, not the new part: in the third case just
    // 0.5 s is new, yet finish() transcribes all 2.5 s again. In the last case 2.5 s is below the
    // raised 5 s, so the text of the earlier pass is returned with the full duration, and the last
    // call is still the one with 32000 samples.
    const std::vector<Case> cases{
        {"under the minimum, nothing before", [](auto& s) { feedStreamingHalfSeconds(s, 1); }, {"", 0.5, true}, 0, 0},
        {"exactly the minimum", [](auto& s) { feedStreamingHalfSeconds(s, 2); }, {"pass 1", 1.0, true}, 1, 16000},
        {"new audio since the pass", [](auto& s) { feedStreamingHalfSeconds(s, 5); }, {"pass 2", 2.5, true}, 2, 40000},
        {"under a raised minimum, after a pass",
            [](auto& s) {
                feedStreamingHalfSeconds(s, 4);
                s.configure({5.0, 2.0, 30.0, std::nullopt});
                feedStreamingHalfSeconds(s, 1);
            },
            {"pass 1", 2.5, true}, 1, 32000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamingScriptedRecognizer recognizer;
        Qwen3StreamingManager streaming{recognizer.transcriber()};
        c.feed(streaming);

        EXPECT_EQ(streaming.finish(), c.expected);

        const auto calls = recognizer.calls();
        ASSERT_EQ(calls.size(), c.calls);
        // back() on an empty vector is undefined, and the first case expects no call at all.
        if (!calls.empty()) {
            EXPECT_EQ(calls.back().sampleCount, c.lastCallSamples);
        }
        // The stream ends even when the final text came without a pass, so text and audio are gone
        // in each case.
        EXPECT_EQ(streaming.currentTranscript(), "");
        EXPECT_EQ(streaming.currentAudioDuration(), 0.0);
    }
}

TEST_F(Qwen3StreamingManagerTest, AFailedFinishKeepsTheStreamForARetry)
{
    // 2.5 s: one pass at 2.0 s, then a block that is still waiting when finish() is called.
    addHalfSeconds(5);
    recognizer.setFailing(true);

    EXPECT_THROW(streaming.finish(), Qwen3AsrError);

    EXPECT_EQ(streaming.currentTranscript(), "pass 1");
    EXPECT_EQ(streaming.currentAudioDuration(), 2.5);
    recognizer.setFailing(false);
    // The failed attempt was the second call, so the retry answers "pass 3". It covers all 40000
    // samples from the first one on, which shows that the failure removed nothing.
    EXPECT_EQ(streaming.finish(), (Qwen3StreamingResult{"pass 3", 2.5, true}));
    const auto calls = recognizer.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].sampleCount, 40000u);
    EXPECT_EQ(calls[2].firstSample, 0.0f);
}

TEST_F(Qwen3StreamingManagerTest, AFailedPassKeepsItsAudioDueForTheNextCall)
{
    recognizer.setFailing(true);
    addHalfSeconds(3);
    // The fourth block brings the buffer to 2.0 s and so starts the pass that fails.
    EXPECT_THROW(streaming.addAudio(nextBlock(0.5)), Qwen3AsrError);
    recognizer.setFailing(false);

    // 0.1 s is far less than a chunk; the pass starts because the 2.0 s of the failed one still
    // count as new, and it covers 2.1 s.
    const auto result = streaming.addAudio(nextBlock(0.1));

    ASSERT_TRUE(result);
    EXPECT_EQ(result->transcript, "pass 2");
    EXPECT_DOUBLE_EQ(result->audioDuration, 2.1);
}

TEST_F(Qwen3StreamingManagerTest, ANewLanguageAppliesFromTheNextPass)
{
    addHalfSeconds(4);
    streaming.configure({1.0, 2.0, 30.0, StreamingLanguage::german});
    addHalfSeconds(3);
    // Changed while a pass runs, the language waits for the pass after it.
    auto held = duringHeldPass([&] { return streaming.addAudio(nextBlock(0.5)); });
    // Must return while the pass is held, since the gate is opened on the next line; a configure()
    // that waited for the pass would hang here.
    streaming.configure({1.0, 2.0, 30.0, StreamingLanguage::french});
    recognizer.gate.release();
    held.get();
    // Four blocks make another two-second chunk, and with it the third pass, the first to see
    // French.
    addHalfSeconds(4);

    const auto calls = recognizer.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].language, std::nullopt);
    EXPECT_EQ(calls[1].language, StreamingLanguage::german);
    EXPECT_EQ(calls[2].language, StreamingLanguage::french);
    EXPECT_EQ(streaming.config().language, StreamingLanguage::french);
}

TEST_F(Qwen3StreamingManagerTest, AudioAddedDuringAPassCountsForTheNextOne)
{
    addHalfSeconds(3);
    auto held = duringHeldPass([&] { return streaming.addAudio(nextBlock(0.5)); });

    // Only appended: the running pass is the only one.
    EXPECT_EQ(streaming.addAudio(nextBlock(1.5)), std::nullopt);
    // Still empty: the transcript changes when a pass ends, not when it starts.
    EXPECT_EQ(streaming.currentTranscript(), "");
    recognizer.gate.release();
    const auto first = held.get();

    ASSERT_TRUE(first);
    EXPECT_EQ(first->transcript, "pass 1");
    // The duration is that of the buffer when the pass ends, 2.0 s plus the 1.5 s added meanwhile,
    // although the pass itself got 32000 samples, as checked below.
    EXPECT_EQ(first->audioDuration, 3.5);
    // 1.5 s arrived after the pass took its copy; 0.5 s more makes a chunk.
    const auto second = streaming.addAudio(nextBlock(0.5));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->audioDuration, 4.0);
    const auto calls = recognizer.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].sampleCount, 32000u);
    EXPECT_EQ(calls[1].sampleCount, 64000u);
    // The second addAudio() came during a pass and still did not start one beside it.
    EXPECT_EQ(recognizer.mostAtOnce(), 1);
}

TEST_F(Qwen3StreamingManagerTest, ResetDuringAPassDropsItsResult)
{
    addHalfSeconds(3);
    auto held = duringHeldPass([&] { return streaming.addAudio(nextBlock(0.5)); });

    // Comes while the pass works on the first 2 s; what follows belongs to a new stream, so the
    // old result must touch neither its text nor its audio.
    streaming.reset();
    streaming.addAudio(nextBlock(1.5));
    recognizer.gate.release();

    EXPECT_EQ(held.get(), std::nullopt);
    EXPECT_EQ(streaming.currentTranscript(), "");
    EXPECT_EQ(streaming.currentAudioDuration(), 1.5);
    // The 1.5 s appended after the reset count: 0.5 s more is a chunk.
    const auto next = streaming.addAudio(nextBlock(0.5));
    ASSERT_TRUE(next);
    // The dropped pass was still a call to the recogniser, hence "pass 2". The audio starts at
    // sample 32000, after the two seconds that the reset threw away.
    EXPECT_EQ(*next, (Qwen3StreamingResult{"pass 2", 2.0, false}));
    EXPECT_EQ(recognizer.calls().back().firstSample, 32000.0f);
}

TEST_F(Qwen3StreamingManagerTest, AudioAddedDuringTheFinalPassBeginsTheNextStream)
{
    addHalfSeconds(3);
    auto finishing = duringHeldPass([&] { return streaming.finish(); });

    EXPECT_EQ(streaming.addAudio(nextBlock(0.5)), std::nullopt);
    recognizer.gate.release();

    // The final result covers the 1.5 s present when finish() took its copy, not the half second
    // added during the pass.
    EXPECT_EQ(finishing.get(), (Qwen3StreamingResult{"pass 1", 1.5, true}));
    EXPECT_EQ(streaming.currentTranscript(), "");
    EXPECT_EQ(streaming.currentAudioDuration(), 0.5);
    // Stops at the first result, so a duration of 2.0 shows that the pass came with the third
    // block: 0.5 s left from before plus 1.5 s. Sample 24000 is the first one after the 1.5 s that
    // finish() used.
    const auto next = [&] {
        std::optional<Qwen3StreamingResult> result;
        for (int block = 0; block < 3 && !result; ++block)
            result = streaming.addAudio(nextBlock(0.5));
        return result;
    }();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->audioDuration, 2.0);
    EXPECT_EQ(recognizer.calls().back().firstSample, 24000.0f);
}

TEST_F(Qwen3StreamingManagerTest, ResetDuringTheFinalPassKeepsTheNewStream)
{
    addHalfSeconds(3);
    auto finishing = duringHeldPass([&] { return streaming.finish(); });

    streaming.reset();
    streaming.addAudio(nextBlock(1.0));
    recognizer.gate.release();

    // The caller of finish() still gets what its pass transcribed.
    EXPECT_EQ(finishing.get(), (Qwen3StreamingResult{"pass 1", 1.5, true}));
    EXPECT_EQ(streaming.currentTranscript(), "");
    // On its return finish() must not clear what the reset stream has gathered since, so the 1.0 s
    // stays.
    EXPECT_EQ(streaming.currentAudioDuration(), 1.0);
}

TEST(Qwen3StreamingManagerFinish, EndsWhileAnotherThreadKeepsAddingAudio)
{
    // Every 1-ms block makes a pass due, so the adder is always about to start one.
    std::atomic<int> passes = 0;
    // The number of finish()'s own pass: the adder's passes before it and
    // after the call are the ones finish() waited for. Counting up to the
    // call's return instead would count the next stream's passes too, which
    // a loaded machine lets run before this thread reads the count.
    std::atomic<int> ownPass = 0;
    // The transcriber compares thread ids to tell finish()'s own pass, run on this thread, from
    // the adder's.
    const auto caller = std::this_thread::get_id();
    Qwen3StreamingManager streaming{[&](std::span<const float>, std::optional<StreamingLanguage>, int) {
                                        const int pass = ++passes;
                                        if (std::this_thread::get_id() == caller)
                                            ownPass = pass;
                                        return "pass " + std::to_string(pass);
                                    },
        Qwen3StreamingConfig{0.001, 0.001, 1.0, std::nullopt}};
    std::atomic<bool> stop = false;
    std::thread adder([&] {
        const std::vector<float> block(16, 0.25f);
        // Capped, so a starving finish() still returns and the test reports it.
        for (int added = 0; added < 20000 && !stop; ++added)
            streaming.addAudio(block);
    });
    // Lets the adder get into its stride first, so that finish() really has to compete with it.
    while (passes < 3)
        std::this_thread::yield();

    const int passesBefore = passes;
    const auto result = streaming.finish();
    const int passesAfter = passes;
    // Set after finish() has returned, so the adder keeps adding during the whole call.
    stop = true;
    adder.join();

    // The pass in flight, and at most an adder pass or two that began as the call came.
    const int waitedFor = (ownPass > 0 ? ownPass - 1 : passesAfter) - passesBefore;
    EXPECT_LE(waitedFor, 5);
    EXPECT_TRUE(result.isFinal);
}

TEST(Qwen3StreamingConfigTest, DurationsThatAreNoSampleCountAreRefused)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Qwen3StreamingConfig config;
        bool accepted;
    };
    // The limits follow from samples = seconds × 16000 having to fit int64, about 9.22e18: 5.7e14
    // s gives 9.12e18 and fits, 5.8e14 s gives 9.28e18 and does not. Below zero, the minimum and
    // the chunk are accepted but the maximum is refused.
    const std::vector<Case> cases{
        {"default", Qwen3StreamingConfig::defaultConfig(), true},
        {"zeros", {0, 0, 0, std::nullopt}, true},
        {"negative minimum and chunk", {-1, -1, 30, std::nullopt}, true},
        {"largest maximum that fits", {1, 2, 5.7e14, std::nullopt}, true},
        {"NaN minimum", {nan, 2, 30, std::nullopt}, false},
        {"infinite chunk", {1, infinity, 30, std::nullopt}, false},
        {"NaN maximum", {1, 2, nan, std::nullopt}, false},
        {"maximum beyond int64", {1, 2, 5.8e14, std::nullopt}, false},
        {"minimum below int64", {-5.8e14, 2, 30, std::nullopt}, false},
        {"negative maximum", {1, 2, -0.5, std::nullopt}, false},
    };
    const auto transcriber = [](std::span<const float>, std::optional<StreamingLanguage>, int) { return std::string(); };
    // Unlike the configurations in the table, so a refused configure() that had changed a field
    // would show in the comparison below.
    const Qwen3StreamingConfig before{0.5, 1.0, 10.0, StreamingLanguage::german};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Qwen3StreamingManager streaming{transcriber, before};
        if (c.accepted) {
            EXPECT_NO_THROW(Qwen3StreamingManager(transcriber, c.config));
            streaming.configure(c.config);
            EXPECT_EQ(streaming.config(), c.config);
        } else {
            EXPECT_THROW(Qwen3StreamingManager(transcriber, c.config), std::invalid_argument);
            EXPECT_THROW(streaming.configure(c.config), std::invalid_argument);
            EXPECT_EQ(streaming.config(), before);
        }
    }
}

TEST(Qwen3StreamingOverTheRecognizer, ItsErrorsPassUnchangedAndTheAudioStays)
{
    // A null recogniser is refused at construction, not at the first pass.
    EXPECT_THROW(Qwen3StreamingManager(std::shared_ptr<Qwen3AsrManager>()), std::invalid_argument);

    Qwen3StreamingManager streaming{std::make_shared<Qwen3AsrManager>()};
    const std::vector<float> block(8000, 0.25f);
    // 1.5 s is below the chunk, so the recogniser is not asked yet and its missing models go
    // unnoticed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(streaming.addAudio(block), std::nullopt);
    const auto notLoaded = Qwen3AsrError::generationFailed("Models not loaded");
    try {
        streaming.addAudio(block);
        // Reports the failure if no exception came; it does not throw, so the test goes on to
        // finish().
        ADD_FAILURE() << "a recogniser without models transcribed";
    } catch (const Qwen3AsrError& error) {
        EXPECT_EQ(error, notLoaded);
    }
    try {
        streaming.finish();
        ADD_FAILURE() << "a recogniser without models transcribed";
    } catch (const Qwen3AsrError& error) {
        EXPECT_EQ(error, notLoaded);
    }
    // Both the failed pass and the failed finish() leave the four blocks in the buffer.
    EXPECT_EQ(streaming.currentAudioDuration(), 2.0);
}

} // namespace
} // namespace zerrant
