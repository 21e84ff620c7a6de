// A file's transcription reads its windows from disk one at a time: the
// same windows, seeks and results as the transcription of its samples.
#include "Quarlek/Audio/AudioProcessor.h"
#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Testing/TinyModelFolder.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/SampleStore.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace quarlek;
using namespace quarlek::testsupport;
namespace fs = std::filesystem;
namespace signals = platform::testsupport;

namespace {

// Whether the process holds a file open in `folder` that has no name: the
// samples a transcription reads from disk.
bool unnamedFileOpenIn(const fs::path& folder)
{
    const std::string prefix = folder.string() + "/";
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(prefix) && target.ends_with(" (deleted)"))
            return true;
    }
    return false;
}

// The default processor that keeps every window it pads, whether the
// temporary folder held a named file at that moment, and whether every
// window was read from an unnamed file there.
class WindowRecorder : public AudioProcessor {
public:
    explicit WindowRecorder(fs::path temporary)
        : temporary_(std::move(temporary))
    {
    }
    std::optional<platform::MultiArray> padOrTrim(const std::vector<float>& samples, int64_t startIndex,
        int64_t length) const override
    {
        const std::lock_guard lock(mutex_);
        windows_.push_back(samples);
        namedFileSeen_ = namedFileSeen_ || !fs::is_empty(temporary_);
        readFromDisk_ = readFromDisk_.value_or(true) && unnamedFileOpenIn(temporary_);
        return AudioProcessor::padOrTrim(samples, startIndex, length);
    }
    std::vector<std::vector<float>> takeWindows() const
    {
        const std::lock_guard lock(mutex_);
        readFromDisk_.reset();
        return std::exchange(windows_, {});
    }
    // Whether every window padded since the last takeWindows() was read from
    // disk; false without any.
    bool windowsReadFromDisk() const
    {
        const std::lock_guard lock(mutex_);
        return readFromDisk_.value_or(false);
    }
    bool namedFileSeen() const
    {
        const std::lock_guard lock(mutex_);
        return namedFileSeen_;
    }

private:
    fs::path temporary_;
    mutable std::mutex mutex_;
    mutable std::vector<std::vector<float>> windows_;
    mutable bool namedFileSeen_ = false;
    mutable std::optional<bool> readFromDisk_;
};

// 44.1 kHz stereo of 17.3 s: speech on both channels (different on each)
// broken by silences of uneven lengths, so that some windows start silent
// and the decoder's seeks follow the samples.
platform::AudioBuffer meeting()
{
    platform::AudioBuffer left = signals::silence(0.0, 44100);
    platform::AudioBuffer right = signals::silence(0.0, 44100);
    const std::pair<double, double> stretches[] = {{1.3, 2.4}, {3.1, 0.7}, {0.9, 3.3}, {2.2, 1.1}, {1.6, 0.7}};
    for (const auto& [speech, pause] : stretches) {
        left.append(signals::tone(440, speech, 44100, 0.4f));
        left.append(signals::silence(pause, 44100));
        right.append(signals::noise(speech, 44100, 0.5f, uint32_t(speech * 10)));
        right.append(signals::silence(pause, 44100));
    }
    return signals::stereo(left, right);
}

} // namespace

TEST(FileTranscription, AFileIsTranscribedWindowForWindowAsItsSamplesAre)
{
    platform::testsupport::TemporaryFolder models;
    TinyModelFolder::write(models.path(), TinyModelFolder::scriptedDecoderMuteInSilence());
    platform::testsupport::TemporaryFolder media;
    const fs::path file = media.path() / "meeting.wav";
    platform::writeAudioFile(file, meeting(), {"pcm_s16le", 0, ""});
    platform::testsupport::TemporaryFolder temporary;
    const platform::testsupport::ScopedEnvironment tmp("TMPDIR", temporary.path().string());

    const DecodingOptions plain{.language = "en",
        .compressionRatioThreshold = std::nullopt,
        .logProbThreshold = std::nullopt,
        .firstTokenLogProbThreshold = std::nullopt,
        .noSpeechThreshold = std::nullopt};
    struct Case {
        const char* name;
        AudioInputConfig::ChannelMode mode;
        DecodingOptions options;
    };
    DecodingOptions clipped = plain;
    clipped.clipTimestamps = {1.25f, 9.5f, 11.0f};
    DecodingOptions limited = plain;
    limited.maxWindowSeek = 17000;
    const Case cases[] = {
        {"channels mixed", AudioInputConfig::SumChannels{}, plain},
        {"the right channel", AudioInputConfig::SpecificChannel{1}, plain},
        {"clipped", AudioInputConfig::SumChannels{}, clipped},
        {"a seek limit", AudioInputConfig::SpecificChannel{0}, limited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = Quarlek::create(QuarlekConfig{.modelFolder = models.path().string(), .verbose = false});
        const auto recorder = std::make_shared<WindowRecorder>(temporary.path());
        engine->setAudioProcessor(recorder);
        engine->setAudioInputConfig({c.mode});

        const auto fromFile = engine->transcribe(file.string(), c.options);
        EXPECT_TRUE(recorder->windowsReadFromDisk()) << "the file's samples are read from disk, not held in memory";
        const auto fileWindows = recorder->takeWindows();
        const auto samples = AudioProcessor::loadAudioAsFloatArray(file, c.mode);
        const auto fromSamples = engine->transcribe(samples, c.options);
        EXPECT_FALSE(recorder->windowsReadFromDisk());
        const auto sampleWindows = recorder->takeWindows();

        EXPECT_FALSE(recorder->namedFileSeen()) << "the samples' file is unlinked while it is read";
        EXPECT_TRUE(fs::is_empty(temporary.path())) << "nothing is left behind";
        ASSERT_GE(fileWindows.size(), 4u) << "several windows";
        ASSERT_EQ(fileWindows.size(), sampleWindows.size());
        for (size_t i = 0; i < fileWindows.size(); ++i) {
            ASSERT_EQ(fileWindows[i].size(), sampleWindows[i].size()) << "window " << i;
            EXPECT_EQ(std::memcmp(fileWindows[i].data(), sampleWindows[i].data(), fileWindows[i].size() * sizeof(float)), 0)
                << "window " << i;
        }
        ASSERT_EQ(fromFile.size(), 1u);
        ASSERT_EQ(fromSamples.size(), 1u);
        // Each window is the samples from the seek its segments carry.
        std::vector<int64_t> seeks;
        for (const auto& segment : fromFile[0]->segments.get())
            if (seeks.empty() || seeks.back() != segment.seek)
                seeks.push_back(segment.seek);
        ASSERT_EQ(seeks.size(), fileWindows.size());
        for (size_t i = 0; i < seeks.size(); ++i) {
            ASSERT_LE(seeks[i] + int64_t(fileWindows[i].size()), int64_t(samples.size()));
            EXPECT_EQ(std::memcmp(fileWindows[i].data(), samples.data() + seeks[i], fileWindows[i].size() * sizeof(float)), 0)
                << "window " << i << " at " << seeks[i];
        }
        EXPECT_EQ(fromFile[0]->text.get(), fromSamples[0]->text.get());
        EXPECT_EQ(fromFile[0]->segments.get(), fromSamples[0]->segments.get());
        EXPECT_EQ(fromFile[0]->timings.get().inputAudioSeconds, fromSamples[0]->timings.get().inputAudioSeconds);

        // With neither the temporary nor the cache folder to take them the
        // samples are held in memory, to the same result, and that is told.
        const platform::testsupport::ScopedEnvironment nowhere("TMPDIR", (temporary.path() / "absent").string());
        const platform::testsupport::ScopedEnvironment noCache("XDG_CACHE_HOME", file.string());
        std::vector<std::string> heard;
        const platform::ScopedSampleNotices notices([&](const std::string& line) { heard.push_back(line); });
        const auto inMemory = engine->transcribe(file.string(), c.options);
        EXPECT_FALSE(recorder->windowsReadFromDisk());
        ASSERT_EQ(inMemory.size(), 1u);
        EXPECT_EQ(inMemory[0]->segments.get(), fromSamples[0]->segments.get());
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_TRUE(heard[0].starts_with("The decoded audio is held in memory (")) << heard[0];
        recorder->takeWindows();
    }
}
