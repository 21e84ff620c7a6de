#include "TinyTranscription.h"

#include "Quarlek/Audio/AudioProcessor.h"
#include "Quarlek/Streaming/AudioStreamTranscriber.h"

#include <gtest/gtest.h>

using namespace quarlek;
using namespace quarlek::testsupport;

TEST(StreamingOverTranscribeTask, EachPassDecodesFromTheLastConfirmedSegment)
{
    TinyTranscription stages;
    // Captured audio arrives through the processor's buffer path.
    const auto capture = std::make_shared<AudioProcessor>();
    AudioStreamTranscriber transcriber(stages.makeTask(), capture, TinyTranscription::plainOptions(), 2, 0.3f, 60, false);
    auto spans = [](const std::vector<TranscriptionSegment>& segments) {
        std::vector<std::pair<float, float>> list;
        for (const auto& segment : segments)
            list.emplace_back(std::round(segment.start * 100) / 100, std::round(segment.end * 100) / 100);
        return list;
    };
    using Spans = std::vector<std::pair<float, float>>;

    // 3.5 s: two windows, four segments; all but the last two are confirmed.
    capture->processBuffer(toneSamples(56000));
    transcriber.transcribeNewAudio();
    auto state = transcriber.state();
    EXPECT_EQ(spans(state.confirmedSegments), (Spans{{0.0f, 0.8f}, {1.0f, 1.5f}}));
    EXPECT_EQ(spans(state.unconfirmedSegments), (Spans{{1.5f, 2.3f}, {2.5f, 3.0f}}));
    EXPECT_FLOAT_EQ(state.lastConfirmedSegmentEndSeconds, 1.5f);

    // 1.5 s more: the next pass clips at 1.5 s and confirms what it found there.
    capture->processBuffer(toneSamples(24000));
    transcriber.transcribeNewAudio();
    state = transcriber.state();
    EXPECT_EQ(state.lastBufferSize, 80000);
    EXPECT_EQ(spans(state.confirmedSegments), (Spans{{0.0f, 0.8f}, {1.0f, 1.5f}, {1.5f, 2.3f}, {2.5f, 3.0f}}));
    EXPECT_EQ(spans(state.unconfirmedSegments), (Spans{{3.0f, 3.8f}, {4.0f, 4.5f}}));
    EXPECT_FLOAT_EQ(state.lastConfirmedSegmentEndSeconds, 3.0f);
}
