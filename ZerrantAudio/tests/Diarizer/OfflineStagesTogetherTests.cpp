/*
 * Runs the offline stages against tiny models written to a temporary folder. In the first test,
 * segmentation runs on a task and passes its windows through a channel to the embedding extractor
 * on the test's own thread; the embeddings are then checked against the voices known to be in the
 * recording. The second test puts silence through the prewarm calls.
 */
#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerModels.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerPrewarm.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineSegmentationProcessor.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Concurrency/Task.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace zerrant;
namespace diarizerTiny = zerrant::testsupport::OfflineDiarizerTinyModels;

TEST(OfflineStagesTogether, SegmentationFeedsTheEmbeddingsWhileItRuns)
{
    platform::testsupport::TemporaryFolder folder;
    diarizerTiny::writeRepository(folder / "speaker-diarization");
    const auto models = OfflineDiarizerModels::load(folder.path());
    const OfflineDiarizerConfig config;
    const ArrayAudioSampleSource source(diarizerTiny::twoSpeakerRecording());

    auto [sender, receiver] = platform::makeChannel<SegmentationChunk>();
    SegmentationOutput segmentation;
    // The task holds its own copy of the sender but writes segmentation by reference, so
    // segmentation may be read only after wait().
    platform::Task segmenting([&, sender = sender] {
        // A handler that returns true stops the delivery, hence the negated result of send: a
        // refused chunk is the last one offered.
        segmentation = OfflineSegmentationProcessor().process(source, models.segmentationModel, config,
            [&](const SegmentationChunk& chunk) { return !sender.send(chunk); });
        // Marks the end of the chunks, so that the extractor reading the other end can finish.
        sender.finish();
    });
    const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
        PLDATransform(models.pldaRhoModel, models.pldaPsi), config);
    const auto embeddings = extractor.extractEmbeddings(source, receiver);
    segmenting.wait();
    ASSERT_EQ(segmentation.numChunks, 9);

    // Each embedding's voice is the one heard over most of its mask.
    auto voiceAt = [](double t) { return t < 6.0 || (t >= 12.0 && t < 16.0) ? 'A' : 'B'; };
    ASSERT_GE(embeddings.size(), 9u);
    const double d = segmentation.frameDuration;
    for (const auto& e : embeddings) {
        // The mask counts frames from the window's start, so that start is recovered by taking
        // startFrame frames off the embedding's start time.
        const double offset = e.startTime - static_cast<double>(e.startFrame) * d;
        int votesForA = 0;
        int votes = 0;
        for (size_t f = 0; f < e.frameWeights.size(); ++f) {
            if (e.frameWeights[f] > 0.5F) {
                votesForA += voiceAt(offset + (static_cast<double>(f) + 0.5) * d) == 'A' ? 1 : 0;
                ++votes;
            }
        }
        const auto& a = e.embedding256;
        // Takes the first 128 entries as equal: a purely low voice has a[0]² = 1/128 and a share
        // of 1, while 256 equal entries of 1/16 give 0.5.
        const double lowShare = a[0] * a[0] * 128.0; // the low band's part of the unit vector
        EXPECT_EQ(lowShare > 0.5, 2 * votesForA > votes) << e.chunkIndex << "/" << e.speakerIndex;
        EXPECT_EQ(e.rho128.size(), 128u);
    }
}

TEST(OfflineStagesTogether, PrewarmRunsEachModelOnSilence)
{
    platform::testsupport::TemporaryFolder folder;
    diarizerTiny::writeRepository(folder / "speaker-diarization");
    const auto models = OfflineDiarizerModels::load(folder.path());
    EXPECT_NO_THROW(OfflineDiarizerPrewarm::prewarmSegmentation(models.segmentationModel, {}));
    EXPECT_NO_THROW(OfflineDiarizerPrewarm::prewarmEmbeddingStack(models, {}));
    // The segmentation prewarm is one window of zeros: a model refusing that fails it.
    const auto refusing = platform::CompiledModel::load(diarizerTiny::writeSegmentation(folder / "refusing", diarizerTiny::Segmentation::failingWarmup));
    EXPECT_THROW(OfflineDiarizerPrewarm::prewarmSegmentation(refusing, {}), platform::ModelError);
}
