/*
 * Runs the segmentation processor on recordings made of two tones and compares the slot weights
 * with the tones that were put in. The processor slides a ten-second window over the source,
 * predicts the windows in batches, gives each decoded chunk to a handler in window order and
 * returns the whole output at the end. The fixture builds model variants in a temporary folder and
 * gathers the processor's own log lines. The tests cover window placement, batching, odd model
 * outputs, early stops, cancellation and audio read from files.
 */
#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Audio/AudioSourceFactory.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineSegmentationProcessor.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace zerrant;
namespace diarizerTiny = zerrant::testsupport::OfflineDiarizerTinyModels;

namespace {

struct Tone {
    bool low; // voice A (300 Hz) or B (3 kHz)
    double from;
    double to;
};

std::vector<float> recording(double seconds, const std::vector<Tone>& tones)
{
    // At 16 kHz; whatever no tone covers stays silent.
    std::vector<float> samples(static_cast<size_t>(seconds * 16000), 0.0F);
    for (const auto& tone : tones)
        diarizerTiny::addTone(samples, tone.low ? 300.0 : 3000.0, tone.from, tone.to);
    return samples;
}

// Checks every window's slot activity against the tones, frames near a
// tone's edge aside: each voice takes the slot of its order of appearance.
void expectSlotsFollowTones(const SegmentationOutput& output, const std::vector<Tone>& tones)
{
    const double d = output.frameDuration;
    for (int64_t c = 0; c < output.numChunks; ++c) {
        const double offset = output.chunkOffsets[c];
        // Far beyond any recording, meaning that the voice is not heard in this window.
        double firstLow = 1e9;
        double firstHigh = 1e9;
        for (const auto& tone : tones) {
            // A tone already sounding when the window opens counts from the window's start, as the
            // model hears nothing earlier.
            const double start = std::max(tone.from, offset);
            if (start < std::min(tone.to, offset + 10.0))
                (tone.low ? firstLow : firstHigh) = std::min(tone.low ? firstLow : firstHigh, start);
        }
        // In the window at 4 s, A sounds from its start and B from 6 s, so A has slot 0. In the
        // window at 6 s, B is first and A, back at 12 s, gets slot 1. The same voice may therefore
        // change slots between windows.
        const int lowSlot = firstLow <= firstHigh ? 0 : 1;
        const auto& weights = output.speakerWeights[c];
        for (int64_t f = 0; f < weights.frames(); ++f) {
            // The middle of the frame, in recording time.
            const double t = offset + (static_cast<double>(f) + 0.5) * d;
            bool nearEdge = false;
            std::vector<float> expected(3, 0.0F);
            for (const auto& tone : tones) {
                // Three frames are about 0.05 s. So close to an edge the model may decide either
                // way, and the frame is not judged.
                nearEdge |= std::abs(t - tone.from) < 3 * d || std::abs(t - tone.to) < 3 * d;
                if (t > tone.from && t < tone.to)
                    expected[tone.low ? lowSlot : 1 - lowSlot] = 1.0F;
            }
            if (nearEdge || t > offset + 10.0)
                continue;
            const auto row = weights.row(f);
            // ASSERT ends this helper at the first wrong frame, which avoids a message for each of
            // the hundreds that may follow.
            ASSERT_EQ(std::vector<float>(row.begin(), row.end()), expected) << "window " << c << " frame " << f;
        }
    }
}

class SegmentationProcessor : public ::testing::Test {
protected:
    platform::CompiledModel model(diarizerTiny::Segmentation variant = diarizerTiny::Segmentation::standard)
    {
        // The folder is named after the variant's number, so different variants do not overwrite
        // each other.
        return platform::CompiledModel::load(diarizerTiny::writeSegmentation(folder.path() / std::to_string(static_cast<int>(variant)), variant));
    }

    platform::testsupport::TemporaryFolder folder;
    std::vector<platform::LogRecord> records;
    // Keeps only the processor's category, so lines from elsewhere cannot disturb the checks.
    // Declared after records, it is destroyed before them.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        if (record.category == "OfflineSegmentation")
            records.push_back(record);
    }};

    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& record : records)
            texts.push_back(record.message);
        return texts;
    }
    bool logged(const std::string& prefix) const
    {
        for (const auto& record : records)
            if (record.message.starts_with(prefix))
                return true;
        return false;
    }
};

} // namespace

TEST_F(SegmentationProcessor, SlotsFollowTheVoicesInEveryWindow)
{
    const std::vector<Tone> tones{{true, 0, 6}, {false, 6, 12}, {true, 12, 16}};
    const ArrayAudioSampleSource source(diarizerTiny::twoSpeakerRecording());
    std::vector<SegmentationChunk> chunks;
    const auto output = OfflineSegmentationProcessor().process(source, model(), OfflineDiarizerConfig{},
        [&](const SegmentationChunk& chunk) {
            chunks.push_back(chunk);
            // False asks for the next chunk; true would end the delivery.
            return false;
        });
    EXPECT_EQ(output.numChunks, 9);
    // The windows start 2 s apart, a fifth of their length, for as long as the start lies inside
    // the recording. The last ones reach past its end and still count.
    EXPECT_EQ(output.chunkOffsets, (std::vector<double>{0, 2, 4, 6, 8, 10, 12, 14, 16}));
    EXPECT_EQ(output.numFrames, 589);
    EXPECT_EQ(output.numSpeakers, 3);
    EXPECT_DOUBLE_EQ(output.frameDuration, 10.0 / 589);
    expectSlotsFollowTones(output, tones);
    ASSERT_EQ(chunks.size(), 9u);
    for (size_t c = 0; c < chunks.size(); ++c) {
        EXPECT_EQ(chunks[c].chunkIndex, static_cast<int64_t>(c));
        EXPECT_EQ(chunks[c].chunkOffsetSeconds, output.chunkOffsets[c]);
        // The chunk and the output hold the same block.
        EXPECT_EQ(chunks[c].speakerWeights.values().data(), output.speakerWeights[c].values().data());
        EXPECT_EQ(chunks[c].logProbs.values().data(), output.logProbs[c].values().data());
    }
    // Log-probabilities of a confident frame: the winner near 0.
    EXPECT_NEAR(output.logProbs[0].at(10, 1), 0.0, 1e-6);
    EXPECT_TRUE(logged("Chunk 0 speaker frame counts: ["));
    EXPECT_TRUE(logged("Segmentation timings: windows=9 prepareTotal="));
}

TEST_F(SegmentationProcessor, ThirtyThreeWindowsRunAsTwoBatchesAndSlideAcrossThem)
{
    // 64 s and one sample: windows every 2 s, the 33rd at 64 s.
    std::vector<Tone> tones;
    // Thirteen tones of 3.5 s, alternating between the voices, each followed by 1.5 s of silence;
    // the last one ends at 63.5 s.
    for (int i = 0; i < 13; ++i)
        tones.push_back({i % 2 == 0, i * 5.0, i * 5.0 + 3.5});
    auto samples = recording(64.0, tones);
    // The 64 s alone give 32 windows, which is one full batch. This sample opens a window at 64 s
    // that needs a second batch of one.
    samples.push_back(0.0F);
    const ArrayAudioSampleSource source(std::move(samples));
    // Kept in a variable because its buffer pool is looked at after the run.
    const OfflineSegmentationProcessor processor;
    int64_t last = -1;
    const auto output = processor.process(source, model(), OfflineDiarizerConfig{}, [&](const SegmentationChunk& chunk) {
        // The index has to run on without a gap or a restart where the second batch begins.
        EXPECT_EQ(chunk.chunkIndex, last + 1);
        last = chunk.chunkIndex;
        return false;
    });
    EXPECT_EQ(output.numChunks, 33);
    EXPECT_EQ(last, 32);
    EXPECT_EQ(output.chunkOffsets.back(), 64.0);
    expectSlotsFollowTones(output, tones);
    // One pooled input per batch size, and the warm-up's.
    EXPECT_EQ(processor.memoryOptimizer->pooledBufferCount(), 3u);
}

TEST_F(SegmentationProcessor, WindowCountsStepsAndShortRecordings)
{
    struct Case {
        size_t samples;
        double stepRatio;
        std::vector<double> offsets;
    };
    // The window count is the number of samples divided by the step, rounded up. A ratio of 0.2 is
    // a step of 32000 samples, so 160000 samples give 5 windows, and a single sample still gives
    // one. A ratio of 1.0 gives windows that touch without overlapping.
    const Case cases[] = {
        {160000, 0.2, {0, 2, 4, 6, 8}},
        {1, 0.2, {0}},
        {320000, 1.0, {0, 10}},
        {3, 1e-9, {0, 1.0 / 16000, 2.0 / 16000}}, // a step below one sample is one sample
    };
    const auto segmentation = model();
    for (const auto& test : cases) {
        std::vector<float> samples(test.samples, 0.0F);
        samples[0] = 0.25F;
        const ArrayAudioSampleSource source(samples);
        OfflineDiarizerConfig config;
        config.segmentation.stepRatio = test.stepRatio;
        const auto output = OfflineSegmentationProcessor().process(source, segmentation, config);
        EXPECT_EQ(output.chunkOffsets, test.offsets) << test.samples;
        EXPECT_EQ(output.numChunks, static_cast<int64_t>(test.offsets.size()));
    }
    EXPECT_THROW(
        {
            try {
                OfflineSegmentationProcessor().process(ArrayAudioSampleSource({}), segmentation, {});
            } catch (const OfflineDiarizationError& error) {
                EXPECT_EQ(error.kind(), OfflineDiarizationErrorKind::noSpeechDetected);
                // Rethrown after the check of its kind, so that EXPECT_THROW sees the exception
                // too.
                throw;
            }
        },
        OfflineDiarizationError);
    EXPECT_FALSE(logged("Segmentation warmup")); // no prediction at all for an empty source
}

TEST_F(SegmentationProcessor, ModelVariants)
{
    const ArrayAudioSampleSource source(diarizerTiny::twoSpeakerRecording());
    struct Case {
        diarizerTiny::Segmentation variant;
        std::string error; // "" = succeeds
    };
    const Case cases[] = {
        {diarizerTiny::Segmentation::rank2, ""},
        {diarizerTiny::Segmentation::logProbsOnly, ""},
        {diarizerTiny::Segmentation::nineClasses, ""},
        {diarizerTiny::Segmentation::failingWarmup, ""},
        {diarizerTiny::Segmentation::halfStrided, ""},
        {diarizerTiny::Segmentation::noArrayOutput,
            "Processing failed: Segmentation model missing expected multiarray output. Available: [\"total\"]"},
        {diarizerTiny::Segmentation::fewerWindows, "Processing failed: Segmentation output holds 1 windows for 9 inputs"},
    };
    const std::vector<Tone> tones{{true, 0, 6}, {false, 6, 12}, {true, 12, 16}};
    for (const auto& test : cases) {
        // Each variant starts with an empty log.
        records.clear();
        try {
            const auto output = OfflineSegmentationProcessor().process(source, model(test.variant), {});
            // Getting here means success, so a case that names an error fails on this line; an
            // unexpected error fails in the catch, where it is compared with the empty text.
            EXPECT_EQ(test.error, "") << static_cast<int>(test.variant);
            // One window per prediction behind a fixed input: all nine still come out.
            EXPECT_EQ(output.numChunks, 9);
            expectSlotsFollowTones(output, tones);
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.what(), test.error);
        }
    }
    records.clear();
    OfflineSegmentationProcessor().process(source, model(diarizerTiny::Segmentation::nineClasses), {});
    const auto lines = messages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Segmentation model returned 9 classes but only 8 powerset entries available"),
        1); // one prediction of nine windows
    records.clear();
    // The same variant succeeds in the loop above: a failed warm-up is logged and the real
    // predictions still run.
    OfflineSegmentationProcessor().process(source, model(diarizerTiny::Segmentation::failingWarmup), {});
    EXPECT_TRUE(logged("Segmentation warmup skipped due to error: "));
    // The half-precision variant's output really is another type in another layout.
    const auto half = model(diarizerTiny::Segmentation::halfStrided)
                          .prediction(platform::DictionaryFeatureProvider{
                              {"audio", platform::MultiArray({2, 1, 160000}, platform::MultiArrayDataType::float32)}})
                          .multiArray("segments");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->dataType(), platform::MultiArrayDataType::float16);
    // The values do not lie in one unbroken run, so a reader has to follow the strides as well as
    // convert the type.
    EXPECT_FALSE(half->isContiguous());
    // This variant's input takes one window at a time, so its nine windows need nine predictions.
    EXPECT_EQ(OfflineSegmentationProcessor::batchLimit(model(diarizerTiny::Segmentation::rank2), 160000), 1);
    EXPECT_EQ(OfflineSegmentationProcessor::batchLimit(model(), 160000), 32);
    // The last argument caps the batch below what the model would take.
    EXPECT_EQ(OfflineSegmentationProcessor::batchLimit(model(), 160000, 5), 5);
    EXPECT_EQ(OfflineSegmentationProcessor::batchLimit(model(), 80000), 1); // no batch size takes that window
}

TEST_F(SegmentationProcessor, AHandlerThatStopsIsCalledOnceAndTheOutputIsWhole)
{
    const ArrayAudioSampleSource source(diarizerTiny::twoSpeakerRecording());
    int calls = 0;
    const auto output = OfflineSegmentationProcessor().process(source, model(), {}, [&](const SegmentationChunk&) {
        ++calls;
        return true;
    });
    // The handler's true ends only the calls to it; the remaining windows are still predicted and
    // stored.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(output.numChunks, 9);
}

// A caller that reads only the speaker weights after the run: the whole
// output holds no log-probabilities, everything else and every chunk as when
// it keeps them.
TEST_F(SegmentationProcessor, AnOutputOfWeightsAloneKeepsTheRestAndTheChunksWhole)
{
    const ArrayAudioSampleSource source(diarizerTiny::twoSpeakerRecording());
    const auto run = [&](bool keepsLogProbs, std::vector<SegmentationChunk>& chunks) {
        OfflineSegmentationProcessor processor;
        // Has to be set before process runs.
        processor.keepsLogProbs = keepsLogProbs;
        return processor.process(source, model(), {}, [&](const SegmentationChunk& chunk) {
            chunks.push_back(chunk);
            return false;
        });
    };
    std::vector<SegmentationChunk> wholeChunks, weightChunks;
    auto expected = run(true, wholeChunks);
    const auto weights = run(false, weightChunks);
    ASSERT_EQ(expected.logProbs.size(), 9u);
    EXPECT_TRUE(weights.logProbs.empty());
    // Emptied so that the comparison below covers all the other members. The two outputs come from
    // separate runs, so it also needs both runs to give the same values.
    expected.logProbs.clear();
    EXPECT_EQ(weights, expected);
    EXPECT_EQ(weightChunks, wholeChunks);
    ASSERT_EQ(weightChunks.size(), 9u);
    // The chunks still carry log-probabilities for all 589 frames, even though the output keeps
    // none.
    EXPECT_EQ(weightChunks[0].logProbs.frames(), 589);
}

TEST_F(SegmentationProcessor, CancellationStopsBeforeTheNextPrediction)
{
    // 40 windows: two batches. Cancelling from the first batch's handler
    // leaves the second unpredicted.
    const ArrayAudioSampleSource source(std::vector<float>(80 * 16000, 0.0F));
    const auto segmentation = model();
    int64_t delivered = 0;
    // The handler needs the task in order to cancel it, but the task may start before its address
    // is stored below.
    std::atomic<platform::Task*> self{nullptr};
    platform::Task task([&] {
        OfflineSegmentationProcessor().process(source, segmentation, {}, [&](const SegmentationChunk& chunk) {
            delivered = chunk.chunkIndex + 1;
            if (chunk.chunkIndex == 2) {
                // Waits until the test's thread has stored the address; without this the handler
                // could call cancel on a null pointer.
                while (!self.load())
                    std::this_thread::yield();
                self.load()->cancel();
            }
            return false;
        });
    });
    self = &task;
    EXPECT_THROW(task.wait(), platform::CancellationError);
    // The cancellation comes at window 2, yet the chunks of the batch already predicted are all
    // delivered: 32, not 3 and not 40. Reading the plain integer is fine here because wait() has
    // returned.
    EXPECT_EQ(delivered, 32);
}

TEST_F(SegmentationProcessor, TheFixtureFilesSegmentLikeTheirSamples)
{
    const auto files = diarizerTiny::writeTwoSpeakerFiles(folder / "fixture");
    const std::vector<Tone> tones{{true, 0, 6}, {false, 6, 12}, {true, 12, 16}};
    const auto segmentation = model();
    for (const auto& file : {files.wav, files.m4a}) {
        // Asks for 16 kHz, the rate that the ten-second windows of 160000 samples are counted in.
        auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(file, 16000);
        const auto output = OfflineSegmentationProcessor().process(source, segmentation, {});
        // Called only after the run, which reads its samples from this source.
        source.cleanup();
        // AAC pads its last frame, so the M4A may run a window longer.
        EXPECT_GE(output.numChunks, 9) << file;
        EXPECT_LE(output.numChunks, file == files.wav ? 9 : 10) << file;
        // A tenth window would start at 18 s, after the last tone, so all its slots are expected
        // to be silent.
        expectSlotsFollowTones(output, tones);
    }
}
