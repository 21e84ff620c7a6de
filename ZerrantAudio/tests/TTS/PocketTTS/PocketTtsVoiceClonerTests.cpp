/*
 * Runs voice cloning from samples, audio files and saved voice files against tiny encoder models
 * written on the spot. A recording is decoded to 24 kHz samples, checked for length and finite
 * values, cut to ten seconds and encoded into frames of 1024 floats, which can then be saved and
 * loaded again. The fixture owns a temporary folder that holds the models and files of one test.
 * Refusals are compared by their full text where the wording is fixed.
 */
#include "PocketTinyPack.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceCloner.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Float16.h"
#include "Platform/Testing/PeakMemory.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

using namespace zerrant;
namespace cloner = zerrant::PocketTtsVoiceCloner;
namespace pocketTiny = zerrant::testsupport::PocketTinyPack;
namespace fs = std::filesystem;

namespace {

// Gives the message of the exception the call throws, or an empty string when it returns normally,
// so comparing with "" asserts success. An exception not derived from std::exception passes
// through and fails the test.
std::string clonerRefusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

class PocketTtsVoiceClonerTest : public ::testing::Test {
protected:
    // Each call writes its model under a new number, so one test can hold several encoders without
    // overwriting a model that is already loaded.
    platform::CompiledModel encoder(const pocketTiny::EncoderOptions& options = {})
    {
        const auto path = folder.path() / ("encoder" + std::to_string(count++) + ".mlmodelc");
        pocketTiny::writeMimiEncoder(path, options);
        return platform::CompiledModel::load(path);
    }
    // Writes the same quiet sine wave to every channel. The sample count is rate times seconds,
    // cut to a whole number, so zero seconds gives a file without samples.
    fs::path audioFile(const std::string& name, double rate, int channels, double seconds, const std::string& codec = {})
    {
        std::vector<std::vector<float>> data(size_t(channels), std::vector<float>(size_t(rate * seconds)));
        for (auto& channel : data)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = 0.25f * float(std::sin(double(i) * 0.05));
        const auto path = folder.path() / name;
        platform::writeAudioFile(path, platform::AudioBuffer::fromChannels(rate, std::move(data)), {codec});
        return path;
    }

    platform::testsupport::TemporaryFolder folder;
    int count = 0;
};

} // namespace

TEST_F(PocketTtsVoiceClonerTest, EncodesTheFramesThatHoldRealSamples)
{
    const auto model = encoder();
    // A started frame counts as a whole one: 24000 / 1920 is 12.5 and gives 13, 36000 / 1920 is
    // 18.75 and gives 19. The last row is first cut to 240000 samples, which is exactly 125
    // frames.
    const struct {
        const char* what;
        size_t samples;
        int64_t frames;
    } rows[] = {{"exactly 1 s", 24000, 13}, {"1.5 s", 36000, 19}, {"12 s, cut to 10", 288000, 125}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto voice = cloner::encodeVoice(std::vector<float>(row.samples, 0.5f), model);
        EXPECT_EQ(voice.promptLength, row.frames);
        // Stops here on a wrong size, because the checks below index into the first frame.
        ASSERT_EQ(voice.audioPrompt.size(), size_t(row.frames) * 1024);
        EXPECT_FALSE(voice.cacheSnapshot);
        EXPECT_FLOAT_EQ(voice.audioPrompt[0], 0.5f);
        // The tiny encoder adds 1.023 to the input at the last position of a frame and nothing at
        // the first, so the two values together show that the order within a frame is kept.
        EXPECT_FLOAT_EQ(voice.audioPrompt[1023], 0.5f + 1.023f);
    }
    // 23999 samples are one short of a second, yet the length rounds to 1.0 in the message, so
    // both numbers read the same.
    const std::string tooShort = "Processing failed: Audio too short for voice cloning: 1.0s (minimum 1.0s required)";
    EXPECT_EQ(clonerRefusal([&] { cloner::encodeVoice(std::vector<float>(23999, 0.5f), model); }), tooShort);
    // 30000 samples pass the length check, so the refusal can only come from the NaN.
    std::vector<float> poisoned(30000, 0.5f);
    poisoned[100] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(clonerRefusal([&] { cloner::encodeVoice(poisoned, model); }), "Processing failed: Audio contains non-finite samples");
}

TEST_F(PocketTtsVoiceClonerTest, EncoderOutputsOfEveryLayout)
{
    // A ramp that restarts every 1920 samples, so the input varies within a frame; 48000 samples
    // make 25 frames.
    std::vector<float> samples(48000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i % 1920) / 1920.0f;
    const auto reference = cloner::encodeVoice(samples, encoder());
    ASSERT_EQ(reference.promptLength, 25);
    // The options are positional: half precision, frame count, width, a missing batch dimension,
    // and swapped time and width axes. A transposed output must be read back into the same order
    // as the plain one.
    const auto transposed = cloner::encodeVoice(samples, encoder({false, 125, 1024, false, true}));
    EXPECT_EQ(transposed, reference);
    const auto half = cloner::encodeVoice(samples, encoder({true}));
    ASSERT_EQ(half.audioPrompt.size(), reference.audioPrompt.size());
    // The expected value is the reference rounded to half precision and widened again, so equality
    // is exact. The step of 97 shares no factor with 1024 and so lands on varying positions within
    // the frames.
    for (size_t i = 0; i < half.audioPrompt.size(); i += 97)
        EXPECT_EQ(half.audioPrompt[i], float(platform::Float16(reference.audioPrompt[i]))) << i;
    // The samples would fill 25 frames but this encoder yields 10, and the prompt must not claim
    // more frames than the output holds.
    EXPECT_EQ(cloner::encodeVoice(samples, encoder({false, 10})).promptLength, 10);
    EXPECT_EQ(clonerRefusal([&] { cloner::encodeVoice(samples, encoder({false, 125, 512})); }),
        "Processing failed: Encoder conditioning width 512 is not 1024");
    EXPECT_EQ(clonerRefusal([&] { cloner::encodeVoice(samples, encoder({false, 125, 1024, true})); }),
        "Processing failed: Encoder conditioning output float32 [125, 1024] is not [1, T, D]");
}

TEST_F(PocketTtsVoiceClonerTest, ReadsRecordingsAtTwentyFourKilohertz)
{
    const auto model = encoder();
    const struct {
        const char* what;
        fs::path file;
        size_t samples;
    } rows[] = {
        {"44.1 kHz stereo WAV", audioFile("stereo.wav", 44100, 2, 2.0), 48000},
        {"24 kHz 16-bit WAV", audioFile("plain.wav", 24000, 1, 1.5), 36000},
        {"MP3", audioFile("speech.mp3", 24000, 1, 3.0, "libmp3lame"), 72000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto samples = cloner::loadAudioSamples(row.file);
        // Resampling and MP3 padding shift the length a little; 2000 samples are about 83 ms at 24
        // kHz.
        EXPECT_NEAR(double(samples.size()), double(row.samples), 2000.0);
        const auto voice = cloner::cloneVoice(row.file, model);
        // The expectation starts from the decoded count, not the nominal one, so that padding
        // cannot upset it. It rounds up and caps at ten seconds: 36000 samples give (36000 + 1919)
        // / 1920 = 19.
        EXPECT_EQ(voice.promptLength, int64_t((std::min<size_t>(samples.size(), 240000) + 1919) / 1920));
    }
    // A cancelled caller learns of its cancellation, not of a bad file.
    {
        platform::CancellationToken cancelled;
        cancelled.cancel();
        // The token is in force only within this block; the refusals tested further down need a
        // caller that is not cancelled.
        const platform::ScopedCancellationToken scope(cancelled);
        EXPECT_THROW(cloner::loadAudioSamples(rows[1].file), platform::CancellationError);
        EXPECT_THROW(cloner::cloneVoice(rows[1].file, model), platform::CancellationError);
    }
    platform::writeFileAtomically(folder.path() / "notes.wav", std::string("just some text, not audio"));
    // Only the start is compared, because the rest of the message comes from the decoder.
    EXPECT_TRUE(clonerRefusal([&] { cloner::loadAudioSamples(folder.path() / "notes.wav"); }).starts_with("Processing failed: Failed to load audio file: "));
    const auto empty = audioFile("empty.wav", 24000, 1, 0.0);
    // The inner error is wrapped in the loading error, which is why the prefix appears twice.
    EXPECT_EQ(clonerRefusal([&] { cloner::loadAudioSamples(empty); }),
        "Processing failed: Failed to load audio file: Processing failed: Audio file contains no samples");
    std::vector<float> nan(48000, std::numeric_limits<float>::quiet_NaN());
    const auto nanFile = folder.path() / "nan.wav";
    // The samples are stored as 32-bit floats because integer PCM cannot hold a NaN.
    platform::writeAudioFile(nanFile, platform::AudioBuffer::mono(24000, nan), {"pcm_f32le"});
    EXPECT_EQ(clonerRefusal([&] { cloner::cloneVoice(nanFile, model); }), "Processing failed: Audio contains non-finite samples");
}

TEST_F(PocketTtsVoiceClonerTest, ALongRecordingIsNotDecodedWhole)
{
    // Thirty minutes of MP3 from one encoded minute repeated (frames after the first copy's tag).
    const auto minute = audioFile("minute.mp3", 24000, 1, 60.0, "libmp3lame");
    const auto bytes = platform::readFile(minute);
    size_t tag = 0;
    // An ID3v2 header has ten bytes, the last four of which carry the tag size with seven bits
    // each. Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the audio frames start at offset 267.
    // Without a tag the offset stays 0.
    if (bytes.starts_with("ID3"))
        tag = 10 + (size_t(bytes[6] & 0x7f) << 21 | size_t(bytes[7] & 0x7f) << 14 | size_t(bytes[8] & 0x7f) << 7 | size_t(bytes[9] & 0x7f));
    const auto longFile = folder.path() / "long.mp3";
    {
        std::ofstream out(longFile, std::ios::binary);
        out << bytes;
        for (int i = 1; i < 30; ++i)
            out.write(bytes.data() + tag, std::streamsize(bytes.size() - tag));
    }
    const auto model = encoder();
    // Starts measuring after the model is loaded, so that only the cloning counts.
    const platform::testsupport::PeakMemory memory;
    const auto voice = cloner::cloneVoice(longFile, model);
    EXPECT_EQ(voice.promptLength, 125);
    // Thirty minutes at 24 kHz are 43.2 million samples, about 173 MB as floats, so a full decode
    // would go far past this limit. The ten seconds needed take under 1 MB.
    EXPECT_LT(memory.growthKiB(), 20 * 1024);
}

TEST_F(PocketTtsVoiceClonerTest, VoiceFiles)
{
    // A frame is 1024 floats, or 4096 bytes. The size is first divided down to whole floats, so
    // 4099 bytes still count as 1024 floats and load, while 4100 bytes are 1025 floats and are
    // refused. The 4 GB row comes to 2^32 / 4096 = 1048576 frames.
    const struct {
        const char* what;
        uint64_t bytes;
        std::string error;
        int64_t frames;
    } rows[] = {
        {"one frame", 4096, "", 1},
        {"125 frames", 4096 * 125, "", 125},
        {"126 frames", 4096 * 126, "Processing failed: Voice file too large: 126 frames (max 125)", 0},
        {"4100 bytes", 4100, "Processing failed: Invalid voice file size: 4100 bytes (not divisible by embedding dim 1024)", 0},
        {"empty", 0, "Processing failed: Invalid voice file size: 0 bytes (not divisible by embedding dim 1024)", 0},
        {"three bytes over", 4099, "", 1},
        {"a sparse 4 GB file", uint64_t(4) << 30, "Processing failed: Voice file too large: 1048576 frames (max 125)", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto path = folder.path() / "voice.bin";
        platform::writeFileAtomically(path, std::string());
        // Growing the emptied file fills it with zeros, which are finite values, so the size alone
        // decides. Where the file system supports sparse files, even the 4 GB row takes hardly any
        // disk space.
        fs::resize_file(path, row.bytes);
        EXPECT_EQ(clonerRefusal([&] { cloner::loadVoice(path); }), row.error);
        if (row.error.empty()) {
            EXPECT_EQ(cloner::loadVoice(path).promptLength, row.frames);
        }
    }

    const auto saved = folder.path() / "saved.voice";
    std::vector<float> prompt(3 * 1024);
    // Multiples of one half are exact in a float, so the round trip can be compared for equality.
    for (size_t i = 0; i < prompt.size(); ++i)
        prompt[i] = float(i) * 0.5f - 7.0f;
    cloner::saveVoice(prompt, saved);
    const auto loaded = cloner::loadVoice(saved);
    EXPECT_EQ(loaded.audioPrompt, prompt);
    EXPECT_EQ(loaded.promptLength, 3);

    // Prompts a load could not read back are refused, and the old file stays.
    auto partial = prompt;
    // Leaves 3071 values, which is no whole number of frames.
    partial.pop_back();
    auto poisoned = prompt;
    poisoned[5] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(clonerRefusal([&] { cloner::saveVoice({}, saved); }),
        "Processing failed: Invalid voice file size: 0 bytes (not divisible by embedding dim 1024)");
    EXPECT_NE(clonerRefusal([&] { cloner::saveVoice(partial, saved); }), "");
    EXPECT_NE(clonerRefusal([&] { cloner::saveVoice(std::vector<float>(126 * 1024), saved); }), "");
    EXPECT_EQ(clonerRefusal([&] { cloner::saveVoice(poisoned, saved); }), "Processing failed: Voice prompt contains non-finite values");
    // Reads the file again after all the refused saves to show that none of them replaced or cut
    // it.
    EXPECT_EQ(cloner::loadVoice(saved).audioPrompt, prompt);

    // One full frame of zeros passes the size check, so only the NaN placed at byte 40, the
    // eleventh float, can cause the refusal.
    std::string nanFile(4096, '\0');
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(nanFile.data() + 40, &nan, 4);
    platform::writeFileAtomically(folder.path() / "nan.voice", nanFile);
    EXPECT_EQ(clonerRefusal([&] { cloner::loadVoice(folder.path() / "nan.voice"); }), "Processing failed: Voice file contains non-finite values");
}
