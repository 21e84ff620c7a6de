/*
 * Checks how VADAudioChunker cuts long audio into chunks and how AudioChunking puts the results of
 * those chunks back on the timeline of the whole recording. The chunker tests build noise with
 * silent stretches, cut it with a maximum of 480000 samples (30 seconds at 16000 a second), and
 * compare the chunks as half-open sample ranges. The last test needs no audio: it pairs hand-made
 * results with chunk offsets by position and checks the shifted times.
 */
#include "Quarlek/Chunking/VADAudioChunker.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/Testing/QuarlekLogLines.h"
#include "Quarlek/VAD/EnergyVAD.h"

#include "Platform/Audio/Testing/AudioSignals.h"

#include <gtest/gtest.h>

using namespace quarlek;

namespace {

// Speech-like noise with silent stretches [start, end) in samples.
std::vector<float> speechWithPauses(int64_t length, std::vector<std::pair<int64_t, int64_t>> pauses = {})
{
    // The length passes through seconds as a floating-point number, so the count of samples may
    // come out slightly off; the resize below makes it exact. Its filler is 0.1 and not 0, so that
    // padding is not taken for a pause.
    const auto noise = platform::testsupport::noise(double(length) / 16000.0, 16000, 0.3f);
    std::vector<float> samples(noise.channel(0).begin(), noise.channel(0).end());
    samples.resize(std::size_t(length), 0.1f);
    // Each pair must lie within the length, since the fill does no range check.
    for (const auto& [start, end] : pauses)
        std::fill(samples.begin() + start, samples.begin() + end, 0.0f);
    return samples;
}

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

// Turns each chunk into [offset, offset + size), so gaps, overlaps and wrong lengths all show up
// in one comparison.
Ranges rangesOf(const std::vector<AudioChunk>& chunks)
{
    Ranges ranges;
    for (const auto& chunk : chunks)
        ranges.emplace_back(chunk.seekOffsetIndex, chunk.seekOffsetIndex + int64_t(chunk.audioSamples.size()));
    return ranges;
}

} // namespace

TEST(VADAudioChunker, CutsInTheMiddleOfTheLongestPauseOfEachWindowsSecondHalf)
{
    const VADAudioChunker chunker;
    EXPECT_EQ(chunker.windowPadding(), 16000);
    EXPECT_EQ(chunker.vad().frameLengthSamples(), 1600);

    // Pause frames 40…59 of the first window's second half (which starts at 240000).
    const int64_t pauseStart = 240000 + 40 * 1600, pauseEnd = 240000 + 60 * 1600;
    // A second pause as long, later in the same half, loses to the first.
    const int64_t laterStart = 240000 + 100 * 1600, laterEnd = 240000 + 120 * 1600;
    // Pauses and expected chunks are in samples, while clipTimestamps are in seconds.
    struct Case {
        const char* name;
        int64_t length;
        Ranges pauses;
        std::optional<DecodingOptions> options;
        Ranges expected;
    };
    // The pause covers 304000 to 336000, so the cut falls at 320000. The next window runs from
    // there to 800000 and its second half starts at 560000; the later pause, at 400000, lies
    // before that and is ignored, which leaves a full window. A remainder of 16000 equals the
    // padding and is absorbed, but 16001 is not. Clip times 5 and 15 become 80000 and 240000, and
    // a lone 20 runs from 320000 to the end of the audio.
    const Case cases[] = {
        {"one window", 480000, {}, std::nullopt, {{0, 480000}}},
        {"continuous speech", 960000, {}, std::nullopt, {{0, 480000}, {480000, 960000}}},
        {"one pause", 960000, {{pauseStart, pauseEnd}}, std::nullopt,
            {{0, 240000 + 50 * 1600}, {320000, 800000}, {800000, 960000}}},
        {"two equal pauses", 960000, {{pauseStart, pauseEnd}, {laterStart, laterEnd}}, std::nullopt,
            {{0, 320000}, {320000, 800000}, {800000, 960000}}},
        {"remainder of the padding joins the last chunk", 496000, {}, std::nullopt, {{0, 496000}}},
        {"a longer remainder is a chunk", 496001, {}, std::nullopt, {{0, 480000}, {480000, 496001}}},
        {"clip inside the audio", 960000, {}, DecodingOptions{.clipTimestamps = {5.0f, 15.0f}}, {{80000, 240000}}},
        {"clip to the end", 960000, {}, DecodingOptions{.clipTimestamps = {20.0f}}, {{320000, 800000}, {800000, 960000}}},
    };
    for (const auto& c : cases) {
        const auto audio = speechWithPauses(c.length, c.pauses);
        const auto chunks = chunker.chunkAll(audio, 480000, c.options);
        EXPECT_EQ(rangesOf(chunks), c.expected) << c.name;
        // Right offsets are not enough: the samples in each chunk must also be those found at that
        // place in the input.
        for (const auto& chunk : chunks)
            ASSERT_TRUE(std::equal(chunk.audioSamples.begin(), chunk.audioSamples.end(),
                audio.begin() + chunk.seekOffsetIndex))
                << c.name;
    }
}

TEST(VADAudioChunker, ClipsReachingPastTheAudioFail)
{
    const VADAudioChunker chunker;
    const auto audio = speechWithPauses(960000);
    try {
        // 100 seconds is sample 1600000, far beyond the 960000 samples plus the padding of 16000.
        chunker.chunkAll(audio, 480000, DecodingOptions{.clipTimestamps = {10.0f, 100.0f}});
        FAIL() << "no error";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), WhisperErrorKind::audioProcessingFailed);
        EXPECT_STREQ(error.what(), "startIndex is outside the buffer size");
    }
    // Past the end by no more than the padding: nothing is left to cut.
    EXPECT_EQ(rangesOf(chunker.chunkAll(audio, 480000, DecodingOptions{.clipTimestamps = {40.0f, 60.5f}})),
        (Ranges{{640000, 960000}}));
    // A maximum length of 0 could never advance through the audio, so it is refused.
    EXPECT_THROW(chunker.chunkAll(audio, 0, std::nullopt), std::invalid_argument);
}

TEST(VADAudioChunker, UsesTheDetectorItIsGiven)
{
    // A detector that hears speech everywhere never finds a pause.
    class AlwaysSpeech : public VoiceActivityDetector {
    public:
        AlwaysSpeech()
            : VoiceActivityDetector(16000, 800, 0)
        {
        }
        std::vector<bool> voiceActivity(const std::vector<float>& samples) const override
        {
            // One flag per frame of 800, with a partial frame counted as a whole one: 800 samples
            // give 1 flag, 801 give 2.
            return std::vector<bool>((samples.size() + 799) / 800, true);
        }
    };
    const VADAudioChunker chunker(16000, std::make_shared<AlwaysSpeech>());
    // The silence lies in the second half of the first window, where the default detector would
    // lead to a cut near 350000. A cut at 480000 shows that the given detector decides.
    const auto audio = speechWithPauses(960000, {{300000, 400000}});
    EXPECT_EQ(rangesOf(chunker.chunkAll(audio, 480000, std::nullopt)), (Ranges{{0, 480000}, {480000, 960000}}));
}

TEST(AudioChunking, ResultsMoveOntoTheWholeTimeline)
{
    // The word gets the same times as its segment, so a shift applied to one but not the other is
    // noticed.
    auto makeResult = [](float start, float end, bool withWords) {
        TranscriptionSegment segment;
        segment.seek = 100;
        segment.start = start;
        segment.end = end;
        segment.text = " words";
        if (withWords)
            segment.words = std::vector<WordTiming>{{" words", {1}, start, end, 0.9f}};
        return std::make_shared<TranscriptionResult>(" words", std::vector<TranscriptionSegment>{segment}, "en",
            TranscriptionTimings{});
    };
    // Empty audio is enough here, because the shift depends on the offset and not on the chunk's
    // length.
    const std::vector<AudioChunk> chunks{{0, {}}, {480000, {}}, {900000, {}}, {1200000, {}}};
    const auto first = makeResult(1, 2, false);
    const auto third = makeResult(0.5f, 3, true);
    const auto extra = makeResult(4, 5, false);
    // Entry i belongs to chunk i. The four cover a single result, a failure, two results sharing
    // one offset, and an entry with neither results nor error, which adds nothing and logs
    // nothing.
    const std::vector<ChunkTranscription> entries{
        {{first}, nullptr},
        {{}, std::make_exception_ptr(std::runtime_error("decoder failed"))},
        {{third, extra}, nullptr},
        {{}, nullptr},
    };
    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture(lines);
    const auto merged = AudioChunking::updateSeekOffsetsForResults(entries, chunks);

    ASSERT_EQ(merged.size(), 3u);
    // The same pointers come back, in entry order: the results are shifted in place, so first,
    // third and extra can be inspected directly.
    EXPECT_EQ(merged[0], first);
    EXPECT_EQ(merged[1], third);
    EXPECT_EQ(merged[2], extra);
    EXPECT_EQ(first->seekTime.get(), 0.0f);
    // 900000 / 16000 = 56.25 seconds is added to every time of this entry: 0.5 becomes 56.75 and 3
    // becomes 59.25. The seek position moves in samples instead, 900000 + 100.
    EXPECT_EQ(third->seekTime.get(), 56.25f);
    const auto segment = third->segments.get().at(0);
    EXPECT_EQ(segment.seek, 900100);
    EXPECT_FLOAT_EQ(segment.start, 56.75f);
    EXPECT_FLOAT_EQ(segment.end, 59.25f);
    EXPECT_FLOAT_EQ(segment.words->at(0).start, 56.75f);
    EXPECT_FLOAT_EQ(segment.words->at(0).end, 59.25f);
    EXPECT_FLOAT_EQ(extra->segments.get().at(0).start, 60.25f);
    EXPECT_EQ(third->text.get(), " words");
    // The failed entry costs only its own results, and the chunk number in the message counts from
    // 0.
    EXPECT_EQ(lines, std::vector<std::string>{"Error transcribing chunk 1: decoder failed"});

    // An entry without a chunk is left out, not read past the list.
    const auto orphan = makeResult(1, 2, false);
    EXPECT_TRUE(AudioChunking::updateSeekOffsetsForResults({{{orphan}, nullptr}}, {}).empty());
}
