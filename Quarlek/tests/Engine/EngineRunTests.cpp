/*
 * Runs the engine end to end over one tiny scripted model folder and checks how model loading,
 * progress and cancellation behave around a transcription. The fixture writes the folder once for
 * the suite; each test takes its own engine, which starts unloaded and reports its state changes
 * into the fixture. Tests read those changes through a getter that also empties the record, so
 * each read covers just what happened since the one before.
 */
#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "Quarlek/Testing/TinyModelFolder.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace quarlek;
using namespace quarlek::testsupport;
namespace fs = std::filesystem;

namespace {

using Change = std::pair<std::optional<ModelState>, ModelState>;

// Rounds rather than truncates, because 0.02 has no exact binary form and a quotient may fall just
// below a whole step. For 1.5 seconds the quotient is 75, giving 50439.
int64_t timeToken(double seconds) { return 50364 + std::llround(seconds / 0.02); }

// Runs of the whole engine over tiny models: each 2-second window speaks
// "<|0.00|> Hello world<|0.80|><|1.00|> Hello<|1.50|>".
class EngineRunTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new platform::testsupport::TemporaryFolder;
        TinyModelFolder::write(folder_->path(),
            DecoderTestModel{.script = {1, 2, 3, kHelloToken, kWorldToken, timeToken(0.8), timeToken(1.0), kHelloToken,
                                 timeToken(1.5), 50257}});
    }
    static void TearDownTestSuite() { delete folder_; }

    // Not loaded: the first run loads.
    std::shared_ptr<Quarlek> engine() const
    {
        auto engine = Quarlek::create(QuarlekConfig{.modelFolder = folder_->path().string(), .verbose = false, .load = false});
        // Attached after create, so only later changes are recorded. It holds a plain pointer to
        // the fixture, so the engine must not report after the fixture is gone.
        engine->setModelStateCallback([this](std::optional<ModelState> from, ModelState to) {
            // Runs started on tasks can report from their own threads.
            const std::lock_guard lock(mutex_);
            changes_.emplace_back(from, to);
        });
        return engine;
    }
    std::vector<Change> changes() const
    {
        const std::lock_guard lock(mutex_);
        // Taking the record also clears it, which is why both members are mutable in a const
        // method.
        return std::exchange(changes_, {});
    }

    static std::vector<float> speech(int64_t count)
    {
        std::vector<float> wave(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i)
            wave[size_t(i)] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / 16000.0));
        return wave;
    }
    // English, no quality checks: the scripted windows as they are.
    static DecodingOptions plain()
    {
        return DecodingOptions{.language = "en",
            .compressionRatioThreshold = std::nullopt,
            .logProbThreshold = std::nullopt,
            .firstTokenLogProbThreshold = std::nullopt,
            .noSpeechThreshold = std::nullopt};
    }
    static const std::string kText;

private:
    static inline platform::testsupport::TemporaryFolder* folder_ = nullptr;
    mutable std::mutex mutex_;
    mutable std::vector<Change> changes_;
};

// The scripted window spoken twice, as 56000 samples, 3.5 seconds at 16 kHz, need two windows.
const std::string EngineRunTest::kText = "Hello world Hello Hello world Hello";
const std::vector<Change> kOneLoad{{ModelState::unloaded, ModelState::loading}, {ModelState::loading, ModelState::loaded}};

} // namespace

TEST_F(EngineRunTest, TwoRunsStartedTogetherOnAFreshEngineShareOneLoad)
{
    const auto engine = this->engine();
    const auto audio = speech(56000);
    // Sized before any task starts, so each task writes to its own element and the vector never
    // reallocates under them.
    std::vector<TranscriptionResults> results(2);
    {
        std::vector<platform::Task> runs;
        for (auto& result : results)
            runs.emplace_back([&] { result = engine->transcribe(audio, plain()); });
        for (auto& run : runs)
            run.wait();
    }
    for (const auto& result : results) {
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0]->text.get(), kText);
        EXPECT_EQ(result[0]->segments.get().size(), 4u);
    }
    EXPECT_EQ(changes(), kOneLoad) << "the second run waited for the first one's load";
}

TEST_F(EngineRunTest, AnUnloadedEngineReloadsAndProgressStartsAfreshAfterEachRun)
{
    const auto engine = this->engine();
    std::vector<int64_t> totalsDuringRun;
    const TranscriptionCallback watch = [&](const TranscriptionProgress&) -> std::optional<bool> {
        totalsDuringRun.push_back(engine->progress()->totalUnitCount());
        return std::nullopt;
    };
    ASSERT_EQ(engine->transcribe(speech(32000), plain(), watch).at(0)->text.get(), "Hello world Hello");
    EXPECT_EQ(changes(), kOneLoad);
    ASSERT_FALSE(totalsDuringRun.empty());
    EXPECT_EQ(totalsDuringRun.front(), 1) << "one unit for the run";
    EXPECT_EQ(engine->progress()->totalUnitCount(), 0) << "a finished progress is replaced";

    engine->unloadModels();
    // Drops the changes made by the unload, so the check below sees the reload alone.
    changes();
    EXPECT_EQ(engine->transcribe(speech(32000), plain()).at(0)->text.get(), "Hello world Hello");
    EXPECT_EQ(changes(), (std::vector<Change>{{ModelState::unloaded, ModelState::loading}, {ModelState::loading, ModelState::loaded}}));
}

TEST_F(EngineRunTest, ACancelledRunLeavesAFreshProgress)
{
    const auto engine = this->engine();
    platform::CancellationToken token;
    std::shared_ptr<Progress> duringRun;
    platform::Task run([&] {
        // Read inside the task, where the current token belongs to this run, and set before the
        // transcription can call back.
        token = platform::currentCancellationToken();
        engine->transcribe(speech(56000), plain(), [&](const TranscriptionProgress&) -> std::optional<bool> {
            // Keeps the first progress object alive, so the later comparison by pointer cannot
            // meet a new object at the same address.
            if (!duringRun)
                duringRun = engine->progress();
            token.cancel();
            return std::nullopt;
        });
    });
    // Waiting rethrows what the task threw and also makes the captured progress ready to read.
    EXPECT_THROW(run.wait(), platform::CancellationError);
    ASSERT_NE(duringRun, nullptr);
    EXPECT_FALSE(duringRun->isFinished());
    EXPECT_NE(engine->progress(), duringRun);
    EXPECT_EQ(engine->progress()->totalUnitCount(), 0);
}
