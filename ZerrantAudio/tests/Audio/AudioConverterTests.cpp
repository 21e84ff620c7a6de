/*
 * Converts files, buffers and sample arrays to mono at a target rate, 16 kHz unless another is
 * given, and checks the result along with WAV encoding and piecewise streaming. Inputs are tones,
 * constants and ramps whose outcome can be worked out by hand. Where a codec or filter alters the
 * samples, the tests measure tone amplitude or allow a tolerance; pass-through and linear
 * resampling are compared exactly. Debug lines are caught by a scoped log sink and compared word
 * for word.
 */
#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/Audio/AudioConverterError.h"
#include "ZerrantAudio/Audio/StreamingAudioConverter.h"

#include "Platform/Audio/AudioFileError.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zerrant;
using platform::AudioBuffer;
namespace signals = platform::testsupport;

TEST(AudioConverter, FilesOfEveryFormatBecome16kMonoWithLevelAndToneKept)
{
    platform::testsupport::TemporaryFolder folder;
    // Left a 440 Hz tone, right a 1000 Hz tone: the mono mix holds both at half level.
    const auto stereo = signals::stereo(signals::tone(440, 2.0, 44100, 0.6f), signals::tone(1000, 2.0, 44100, 0.6f));
    struct Case {
        const char* name;
        platform::AudioEncoding encoding;
    };
    const Case cases[] = {{"tone.wav", {"pcm_s16le", 0, ""}}, {"tone.mp3", {"libmp3lame", 192000, ""}},
        {"tone.m4a", {"aac", 192000, ""}}};
    const AudioConverter converter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::writeAudioFile(folder.path() / c.name, stereo, c.encoding);
        const auto samples = converter.resampleAudioFile(folder.path() / c.name);
        // Two seconds at 16 kHz are 32000 samples. The 400 samples of leeway, 25 ms, are for mp3
        // and AAC, which encode in fixed-size blocks and may not return the exact length.
        EXPECT_NEAR(static_cast<double>(samples.size()), 32000.0, 400.0);
        // Samples 4000 to 27999 leave out the edges, where codecs and filters distort. The 1.5 s
        // window also holds whole cycles of all three measured tones: 660, 1500 and 4500.
        const std::span<const float> middle(samples.data() + 4000, 24000);
        // Averaging two channels halves a tone that is in one of them: 0.6 / 2 = 0.3. The 3000 Hz
        // tone was in neither, so any level there would be an artefact of the conversion.
        EXPECT_NEAR(signals::toneAmplitude(middle, 16000, 440), 0.3, 0.03);
        EXPECT_NEAR(signals::toneAmplitude(middle, 16000, 1000), 0.3, 0.03);
        EXPECT_LT(signals::toneAmplitude(middle, 16000, 3000), 0.01);
    }

    // Already 16 kHz mono: samples as read.
    const auto speech = signals::tone(300, 0.5, 16000, 0.25f);
    platform::writeAudioFile(folder.path() / "speech.wav", speech, {"pcm_f32le", 0, ""});
    // The file stores 32-bit floats, so nothing is rounded on the way and the samples must match
    // bit for bit. The size is asserted first to keep memcmp within the returned vector.
    const auto same = converter.resampleAudioFile(folder.path() / "speech.wav");
    ASSERT_EQ(same.size(), 8000u);
    EXPECT_EQ(0, std::memcmp(same.data(), speech.channel(0).data(), 8000 * sizeof(float)));

    platform::writeAudioFile(folder.path() / "empty.wav", AudioBuffer(platform::AudioFormat{44100, 2}),
        {"pcm_s16le", 0, ""});
    // A file with a header and no frames is valid and gives no samples; a file that cannot be
    // opened raises the platform's own error type, not AudioConverterError.
    EXPECT_TRUE(converter.resampleAudioFile(folder.path() / "empty.wav").empty());
    EXPECT_THROW(converter.resampleAudioFile(folder.path() / "missing.wav"), platform::AudioFileError);
}

TEST(AudioConverter, BuffersAndSampleArrays)
{
    const AudioConverter converter;
    const auto target = signals::tone(200, 0.25, 16000);
    EXPECT_EQ(converter.resampleBuffer(target), std::vector<float>(target.channel(0).begin(), target.channel(0).end()));

    // The same tone in both channels keeps its level of 0.4 when averaged, whereas a plain sum
    // would give 0.8.
    const auto stereo48 = signals::stereo(signals::tone(500, 1.0, 48000, 0.4f), signals::tone(500, 1.0, 48000, 0.4f));
    const auto converted = converter.resampleBuffer(stereo48);
    EXPECT_EQ(converted.size(), 16000u);
    EXPECT_NEAR(signals::toneAmplitude(std::span(converted).subspan(2000, 12000), 16000, 500), 0.4, 0.02);

    const std::vector<float> empty;
    // Empty input returns early enough that differing rates do not matter. Equal rates, in the
    // next check, return the input unchanged.
    EXPECT_TRUE(converter.resample(empty, 44100).empty());
    const std::vector<float> some{0.1f, 0.2f, 0.3f};
    EXPECT_EQ(converter.resample(some, 16000), some);
    // The third argument replaces the converter's own target: one second at 8000 Hz becomes 24000
    // samples, not 16000.
    const auto up = converter.resample(signals::tone(100, 1.0, 8000).channel(0), 8000, 24000);
    EXPECT_EQ(up.size(), 24000u);
    // A source rate of zero is refused when converting, a negative target rate already when the
    // converter is created.
    EXPECT_THROW(converter.resample(some, 0, 16000), AudioConverterError);
    EXPECT_THROW(AudioConverter::withSampleRate(-5), AudioConverterError);
    EXPECT_EQ(AudioConverter::withSampleRate(24000).targetFormat(), (platform::AudioFormat{24000, 1}));
}

TEST(AudioConverter, SixChannelsAreAveragedAndResampledLinearly)
{
    // Channel c holds c + i / 1000 at frame i: the mean is 2.5 + i / 1000.
    std::vector<std::vector<float>> channels(6, std::vector<float>(48));
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < 48; ++i)
            channels[static_cast<size_t>(c)][static_cast<size_t>(i)] = static_cast<float>(c) + static_cast<float>(i) / 1000;
    const auto buffer = AudioBuffer::fromChannels(48000, channels);
    std::vector<float> mono(48);
    for (int i = 0; i < 48; ++i) {
        float sum = 0;
        for (int c = 0; c < 6; ++c)
            sum += channels[static_cast<size_t>(c)][static_cast<size_t>(i)];
        // The channels are summed in order and then multiplied by 1.0f / 6. Float rounding depends
        // on both, and the results below are compared exactly, so dividing by 6 or summing in
        // another order could differ in the last bit.
        mono[static_cast<size_t>(i)] = (1.0f / 6) * sum;
    }

    std::vector<platform::LogRecord> records;
    // Declared after the vector, so it is destroyed first and its callback never refers to a
    // vector that is gone.
    platform::ScopedLogSink scope([&](const platform::LogRecord& r) { records.push_back(r); }, platform::LogLevel::debug);
    const auto out = AudioConverter(std::nullopt, true).resampleBuffer(buffer);
    ASSERT_EQ(out.size(), 16u); // 48 ÷ 3
    // The step is exactly 48000 / 16000 = 3, so output i falls on input 3i and needs no
    // interpolation.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], mono[3 * i]) << i;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Manual resampling: 6 channels → mono, 48000.0Hz → 16000.0Hz");

    // 44.1 kHz → 16 kHz: a non-integral step interpolates between neighbours.
    const auto odd = AudioConverter::manualResample(AudioBuffer::fromChannels(44100, channels), 16000);
    // The step is 44100 / 16000 = 2.75625 and 48 / 2.75625 is about 17.4, truncated to 17 samples.
    ASSERT_EQ(odd.size(), static_cast<size_t>(48 / (44100.0 / 16000)));
    // Output 5 lies at 5 × 2.75625 = 13.78125, between inputs 13 and 14 with weights 0.21875 and
    // 0.78125. The expression below is compared exactly, so its order of operations matters too.
    const double position = 44100.0 / 16000 * 5;
    const auto j = static_cast<size_t>(position);
    const auto f = static_cast<float>(position - static_cast<double>(j));
    EXPECT_EQ(odd[5], (1 - f) * mono[j] + mono[j + 1] * f);
    // The same rate: the mean itself.
    EXPECT_EQ(AudioConverter::manualResample(buffer, 48000), mono);
}

TEST(AudioConverter, DebugLineOfAPlatformConversion)
{
    std::vector<std::string> messages;
    platform::ScopedLogSink scope([&](const platform::LogRecord& r) { messages.push_back(r.message); },
        platform::LogLevel::debug);
    const auto stereo = signals::stereo(signals::tone(440, 1.0, 48000), signals::tone(440, 1.0, 48000));
    const auto out = AudioConverter(std::nullopt, true).resampleBuffer(stereo);
    ASSERT_EQ(out.size(), 16000u);
    // Two channels take the platform path, which logs this line alone; six channels log the manual
    // line instead. The ratio is target over source, 16000 / 48000.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Audio conversion: 48000 samples → 16000 samples, ratio: 0.3333333333333333");
}

TEST(AudioWAV, BytesOfTheFile)
{
    const std::vector<float> samples{0.5f, -0.25f};
    // Samples are scaled so that the peak, here 0.5, reaches 32767. Then -0.25 becomes -16383.5,
    // truncated towards zero to -16383, stored as 0x01, 0xC0. In the header, 40 is 36 plus 4 data
    // bytes, and 0x7D00 is 32000 bytes per second.
    const auto bytes = AudioWAV::data(samples, 16000);
    const std::vector<uint8_t> expected{'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,
        0, 1, 0, 1, 0, 0x80, 0x3E, 0, 0, 0x00, 0x7D, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 0xFF, 0x7F,
        0x01, 0xC0};
    EXPECT_EQ(bytes, expected); // 32767 and −16383

    // With a peak of zero there is nothing to scale by, and the samples must stay zero: 44 header
    // bytes plus 3 × 2. No samples at all give the bare header.
    const auto silence = AudioWAV::data(std::vector<float>(3, 0.0f), 8000);
    ASSERT_EQ(silence.size(), 50u);
    EXPECT_TRUE(std::all_of(silence.begin() + 44, silence.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(AudioWAV::data({}, 16000).size(), 44u);

    // −1 gives −32767; non-finite samples are silence and do not set the peak.
    const std::vector<float> edges{-1.0f, NAN, INFINITY, 0.5f};
    // The peak is 1, taken from the magnitude of -1, so 0.5 gives 16383. Were infinity counted as
    // the peak, every finite sample would shrink to zero.
    const auto edgeBytes = AudioWAV::data(edges, 16000);
    // Joins the low and high byte; the cast to int16_t restores the sign.
    auto sample = [&](size_t i) { return static_cast<int16_t>(edgeBytes[44 + 2 * i] | (edgeBytes[45 + 2 * i] << 8)); };
    EXPECT_EQ(sample(0), -32767);
    EXPECT_EQ(sample(1), 0);
    EXPECT_EQ(sample(2), 0);
    EXPECT_EQ(sample(3), 16383);
}

TEST(StreamingAudioConverter, CapturePiecesResampleAsOneSignal)
{
    const auto buffer = signals::tone(300, 3.0, 48000);
    const auto audio = buffer.channel(0);
    const auto whole = AudioConverter().resample(audio, 48000);

    StreamingAudioConverter stream;
    std::vector<float> pieces;
    // 144000 samples make 35 pieces of 4096 and a last one of 640, so the piece size does not
    // divide the signal evenly.
    for (size_t at = 0; at < audio.size(); at += 4096) {
        const auto out = stream.convert(audio.subspan(at, std::min<size_t>(4096, audio.size() - at)), 48000);
        pieces.insert(pieces.end(), out.begin(), out.end());
    }
    // The converter may hold back samples until it sees what follows, so the output is complete
    // only once finish has been called.
    const auto tail = stream.finish();
    pieces.insert(pieces.end(), tail.begin(), tail.end());
    ASSERT_EQ(pieces.size(), 48000u);
    ASSERT_EQ(whole.size(), 48000u);
    for (size_t i = 0; i < pieces.size(); ++i)
        ASSERT_NEAR(pieces[i], whole[i], 1e-4) << i;

    // Another source rate finishes the earlier signal first; the target rate
    // passes unchanged.
    const auto first = stream.convert(std::vector<float>(44100, 0.1f), 44100);
    // This call also returns what was still held from the 44100 Hz signal. How the samples divide
    // between the calls is therefore left open and only the total is checked: 16000 + 1600 + 7.
    const auto second = stream.convert(std::vector<float>(4800, 0.1f), 48000);
    const auto third = stream.convert(std::vector<float>(7, 0.25f), 16000);
    EXPECT_EQ(first.size() + second.size() + third.size(), 16000u + 1600u + 7u);
    EXPECT_EQ(third.back(), 0.25f);
    EXPECT_THROW(stream.convert(std::vector<float>(10, 0.1f), 0), AudioConverterError);
}
