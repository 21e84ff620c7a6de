/*
 * Runs the engine's language detection over tiny scripted models to check which samples decide the
 * answer, how a file's channels are combined, which error a failure turns into, and what happens
 * when a transcription is loading the models at that moment. The model folder is written once for
 * the suite and shared by its tests, which build engines over it with nothing loaded, so a
 * detection has to bring the models up itself. The last test needs a strict order between two
 * tasks and a state callback, kept by one mutex and condition variable.
 */
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/TextDecoder/TextDecoder.h"
#include "Quarlek/Testing/TinyModelFolder.h"
#include "TinyTranscription.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace quarlek;
using namespace quarlek::testsupport;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kLanguageWindow = TinyModelFolder::kWindowSamples;

// A decoder whose language detection always fails.
struct FailingDetection : TextDecoder {
    DecodingResult detectLanguage(const platform::MultiArray&, DecodingInputs&, TokenSampling&, const DecodingOptions&,
        float) override
    {
        // A plain runtime_error rather than a WhisperError, so the decodingFailed that the failure
        // test expects cannot be this exception passed through.
        throw std::runtime_error("the model broke");
    }
};

// The tiny models with their tokenizer beside them, so nothing is fetched.
// A loud tone is "en", a faint one on an offset "zh".
struct LanguageDetectionTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        folder = new platform::TemporaryFolder;
        TinyModelFolder::write(folder->path(), TinyModelFolder::scriptedDecoder());
    }
    static void TearDownTestSuite() { delete folder; }

    // An engine over the folder whose models are not loaded yet.
    static std::shared_ptr<Quarlek> engine(QuarlekConfig config = {})
    {
        // These four are set whatever the caller passed; the rest of the config, such as the
        // decoder or the channel choice, goes through unchanged. load = false leaves the load to
        // the first call that needs the models.
        config.modelFolder = folder->path().string();
        config.verbose = false;
        config.load = false;
        config.download = false;
        return Quarlek::create(config);
    }

    static std::vector<float> concatenated(std::vector<float> a, const std::vector<float>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    static platform::TemporaryFolder* folder;
};
platform::TemporaryFolder* LanguageDetectionTest::folder = nullptr;

template <typename Call>
std::optional<WhisperError> whisperErrorOf(Call&& call)
{
    return platform::testsupport::thrownError<WhisperError>(std::forward<Call>(call));
}

} // namespace

TEST_F(LanguageDetectionTest, TheFirstWindowDecidesAfterTheModelsAreLoaded)
{
    const auto english = toneSamples(kLanguageWindow, 0.8f);
    const auto chinese = toneSamples(kLanguageWindow, 0.1f, 0.9f);
    struct Case {
        const char* name;
        std::vector<float> audio;
        const char* language;
    };
    // The two joined cases hold the same windows in opposite order. An answer drawn from the audio
    // as a whole would be the same for both and fail one of them; an answer from the last window
    // would fail both.
    const Case cases[] = {
        {"a loud tone", english, "en"},
        {"a faint tone on an offset", chinese, "zh"},
        {"shorter than a window: padded", std::vector<float>(chinese.begin(), chinese.begin() + kLanguageWindow / 4), "zh"},
        {"the second window does not count", concatenated(english, chinese), "en"},
        {"nor does the first one's tail", concatenated(chinese, english), "zh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, since one that had already answered would no longer be
        // unloaded.
        const auto recogniser = engine();
        ASSERT_EQ(recogniser->modelState(), ModelState::unloaded);
        const auto detected = recogniser->detectLangauge(c.audio);
        EXPECT_EQ(recogniser->modelState(), ModelState::loaded);
        EXPECT_EQ(detected.language, c.language);
        // max_element gives end() for an empty range, which must not be dereferenced, so this has
        // to stop the test first.
        ASSERT_FALSE(detected.langProbs.empty());
        const auto best = std::max_element(detected.langProbs.begin(), detected.langProbs.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(best->first, c.language);
    }
}

TEST_F(LanguageDetectionTest, AFileHasItsChannelsSummedWhateverTheEngineSays)
{
    platform::TemporaryFolder scratch;
    // Channel 0 is silence, which alone would be "en"; the sum carries
    // channel 1's offset and is "zh", whatever channel the engine is set to.
    const auto chinese = toneSamples(kLanguageWindow, 0.1f, 0.9f);
    const auto path = scratch / "stereo.wav";
    platform::writeAudioFile(path,
        platform::AudioBuffer::fromChannels(16000, {std::vector<float>(chinese.size(), 0.0f), chinese}), {"pcm_f32le"});

    const auto recogniser = engine({.audioInputConfig = AudioInputConfig{AudioInputConfig::SpecificChannel{0}}});
    // Proves the premise on this very engine: zeros alone give "en", so the "zh" below cannot have
    // come from channel 0.
    EXPECT_EQ(recogniser->detectLangauge(std::vector<float>(kLanguageWindow, 0.0f)).language, "en");
    EXPECT_EQ(recogniser->detectLanguage(path.string()).language, "zh");
}

TEST_F(LanguageDetectionTest, Failures)
{
    const auto audio = toneSamples(kLanguageWindow, 0.8f);
    struct Case {
        const char* name;
        std::function<void()> call;
        WhisperError expected;
    };
    const Case cases[] = {
        {"no file, checked before anything is opened",
            [] { engine()->detectLanguage("/no/such/memo.wav"); },
            WhisperError::loadAudioFailed("Resource path does not exist /no/such/memo.wav")},
        {"no samples to window", [] { engine()->detectLangauge({}); },
            WhisperError::transcriptionFailed("Audio samples are nil")},
        {"an English-only model",
            [&] {
                const auto recogniser = engine();
                // Loaded first, so the flag is cleared on the decoder of a loaded engine and the
                // detection is refused for the model, not for a failed load.
                recogniser->loadModels();
                recogniser->textDecoder()->setIsModelMultilingual(false);
                recogniser->detectLangauge(audio);
            },
            WhisperError::decodingFailed("Language detection not supported for this model")},
        {"the decoder's own failure is not passed on",
            [&] { engine({.textDecoder = std::make_shared<FailingDetection>()})->detectLangauge(audio); },
            WhisperError::decodingFailed("Language detection failed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional equals no WhisperError, so a call that throws none fails here as well.
        EXPECT_EQ(whisperErrorOf(c.call), c.expected);
    }

    // Models that cannot be loaded fail the detection with the load's error.
    platform::TemporaryFolder empty;
    // Built directly because engine() would replace the folder with the suite's. With load = false
    // the load is not attempted here but inside the call below, whose error is caught.
    const auto missing = Quarlek::create({.modelFolder = empty.path().string(), .verbose = false, .load = false, .download = false});
    const auto loadFailure = whisperErrorOf([&] { missing->detectLangauge(audio); });
    ASSERT_TRUE(loadFailure);
    EXPECT_EQ(loadFailure->kind(), WhisperError::Kind::modelsUnavailable);
}

TEST_F(LanguageDetectionTest, ADetectionDuringATranscriptionsLoadWaitsForItInsteadOfLoadingAgain)
{
    const auto recogniser = engine();
    std::mutex mutex;
    std::condition_variable changed;
    int loads = 0;
    bool released = false;
    // The transcription's load is held at its start until the detection has begun.
    recogniser->setModelStateCallback([&](std::optional<ModelState>, ModelState to) {
        if (to != ModelState::loading)
            return;
        std::unique_lock lock(mutex);
        ++loads;
        changed.notify_all();
        // The second half of the condition keeps a wrong run from hanging: a second load raises
        // loads to 2 and wakes the first, both go on, and the count check at the end fails
        // instead.
        changed.wait(lock, [&] { return released || loads > 1; });
    });
    TranscriptionResults transcribed;
    platform::Task transcription(
        [&] { transcribed = recogniser->transcribe(toneSamples(kLanguageWindow), TinyTranscription::plainOptions()); });
    {
        std::unique_lock lock(mutex);
        // Once the count is 1 the transcription is inside its load, so the detection is sure to
        // come second.
        changed.wait(lock, [&] { return loads == 1; });
    }
    LanguageDetection detected;
    platform::Task detection([&] { detected = recogniser->detectLangauge(toneSamples(kLanguageWindow, 0.8f)); });
    // Time for the detection to reach the load (were it later, it would find
    // the models loaded and the checks below hold all the same).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        // Set under the mutex the callback tests it with, so the callback either sees it or is
        // already waiting when the notification comes.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    transcription.wait();
    detection.wait();

    EXPECT_EQ(loads, 1) << "the detection loaded the models again";
    EXPECT_EQ(recogniser->modelState(), ModelState::loaded);
    EXPECT_EQ(detected.language, "en");
    ASSERT_EQ(transcribed.size(), 1u);
    EXPECT_EQ(transcribed[0]->text.get(), "Hello world Hello");
}
