/*
 * Runs the offline diarizer over one audio source, from samples to speaker segments with timings.
 * Segmentation and embedding extraction run as two tasks linked by a channel, so embeddings can be
 * computed while later chunks are still being segmented. A failure or cancellation in either task
 * goes through one shared control object, and the calling thread rethrows it after joining both.
 * That thread then drops the non-finite embeddings, clusters the rest, labels every embedding by
 * its nearest centroid, and rebuilds the segments.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerManager.h"

#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Audio/AudioSourceFactory.h"
#include "ZerrantAudio/Diarizer/Offline/AHCClustering.h"
#include "ZerrantAudio/Diarizer/Offline/ClusterCentroids.h"
#include "ZerrantAudio/Diarizer/Offline/ExportPayload.h"
#include "ZerrantAudio/Diarizer/Offline/FreeMemory.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineSegmentationProcessor.h"
#include "ZerrantAudio/Diarizer/Offline/SpeakerCountConstraints.h"
#include "ZerrantAudio/Diarizer/Offline/VBxClustering.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Channel.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/ML/ModelThreadBudget.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/Values/NumberText.h"

#include <chrono>
#include <map>
#include <mutex>

namespace zerrant {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// What the two stages share: one token that stops both (cancelled by the
// caller's task, by either stage's own task, or by the first failure) and
// that first failure.
struct StageControl {
    platform::CancellationToken stop;
    std::mutex mutex;
    std::exception_ptr firstError;

    // Runs a stage body under the shared token; a failure is kept (the first
    // one wins) and stops the other stage.
    template <typename Body>
    void run(Body&& body)
    {
        // Must come before the scoped token below is installed, because this line needs the task's
        // own token and not the shared one.
        auto forward = platform::currentCancellationToken().onCancel([token = stop]() mutable { token.cancel(); });
        platform::ScopedCancellationToken scope(stop);
        try {
            body();
        } catch (...) {
            // The error does not leave the task as an exception; it is kept here for the calling
            // thread to rethrow after the joins.
            fail(std::current_exception());
        }
    }

    // Stopping the other stage can make it fail in turn with a cancellation of its own. Keeping
    // only the first error stops that later one from hiding the cause.
    void fail(std::exception_ptr error)
    {
        {
            std::lock_guard lock(mutex);
            if (!firstError)
                firstError = std::move(error);
        }
        // Done after the lock is released, so that whatever the cancellation sets off does not run
        // with the mutex held.
        stop.cancel();
    }
};

// The map keeps the labels in ascending order, so the labels 1, 0, 1 give "[0: 1, 1: 2]" and an
// empty list gives "[]".
std::string histogramText(const std::vector<int64_t>& labels)
{
    std::map<int64_t, int64_t> counts;
    for (const auto label : labels)
        ++counts[label];
    std::string text = "[";
    for (const auto& [label, count] : counts) {
        if (text.size() > 1)
            text += ", ";
        text += std::to_string(label) + ": " + std::to_string(count);
    }
    return text + "]";
}

} // namespace

OfflineDiarizerManager::OfflineDiarizerManager(OfflineDiarizerConfig config)
    : config_(std::move(config))
{
}

int64_t OfflineDiarizerManager::estimatedChunkCount(const OfflineDiarizerConfig& config, int64_t sampleCount)
{
    const int64_t step = config.stepSize();
    // Rounds up: 100000 samples at a step of 32000 give 131999 / 32000 = 4. No samples give 0,
    // raised to 1. The division is defined because stepSize() is at least 1.
    return std::max<int64_t>(1, (sampleCount + step - 1) / step);
}

DiarizationResult OfflineDiarizerManager::process(const fs::path& file, const ProgressHandler& progress)
{
    auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(file, config_.segmentation.sampleRate);
    try {
        auto result = runPipeline(source, progress, seconds);
        // The source can be cleaned up only now: the pipeline has joined both stages, so no thread
        // still reads from it. The same holds on the failure path below.
        source.cleanup();
        return result;
    } catch (...) {
        source.cleanup();
        throw;
    }
}

DiarizationResult OfflineDiarizerManager::process(std::vector<float> audio, const ProgressHandler& progress)
{
    // The temporary source is destroyed only at the end of the full expression, so it outlives the
    // stages that refer to it. There is no file to load, hence a loading time of 0.
    return runPipeline(ArrayAudioSampleSource(std::move(audio)), progress, 0.0);
}

DiarizationResult OfflineDiarizerManager::runPipeline(const AudioSampleSource& source, const ProgressHandler& progress,
    double audioLoadingSeconds)
{
    const OfflineDiarizerConfig config = config_;
    // Comes before the models are prepared, so a bad setting fails without starting a load or a
    // download.
    config.validate();
    if (!models_)
        prepareModels();
    // Guards the dereference below, which would be undefined on an empty optional.
    if (!models_)
        throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    const OfflineDiarizerModels models = *models_;

    const auto pipelineStart = Clock::now();
    const int64_t estimate = estimatedChunkCount(config, source.sampleCount());

    // The two stages predict at once: they share the process's model threads
    // rather than each driving a full pool, segmentation until it ends.
    platform::ModelThreadBudget threads(platform::modelThreadCount());
    // Both stages join the budget before either task starts, so the split does not depend on which
    // thread gets going first.
    const int segmentationStage = threads.join();
    const int embeddingStage = threads.join();
    // Declared before the stage tasks, so both are joined before these go.
    StageControl control;
    // Each of these four is written by one stage only and read by this thread after the joins, so
    // they need no lock.
    SegmentationOutput segmentation;
    std::vector<TimedEmbedding> embeddings;
    double segmentationSeconds = 0.0;
    double embeddingSeconds = 0.0;
    {
        auto [sender, receiver] = platform::makeChannel<SegmentationChunk>();
        // Passes a cancellation of the calling task on to both stages through the shared token.
        auto fromCaller = platform::currentCancellationToken().onCancel([token = control.stop]() mutable { token.cancel(); });

        // The task holds its own copy of the sender; the outer one stays with this thread, which
        // finishes it after the joins.
        platform::Task segmenting(
            [&, sender = sender] {
                const platform::ModelThreadBudget::Scope share(threads, segmentationStage);
                control.run([&] {
                    const auto started = Clock::now();
                    try {
                        // After the run only the speaker weights are read: the
                        // log-probabilities go no further than the decoding.
                        OfflineSegmentationProcessor processor;
                        processor.keepsLogProbs = false;
                        segmentation = processor.process(source, models.segmentationModel, config,
                            [&](const SegmentationChunk& chunk) {
                                // Adding 1 turns the chunk's index into the number of chunks
                                // segmented so far. The estimate is computed separately from the
                                // step, so the handler should not count on the two meeting
                                // exactly.
                                if (progress)
                                    progress(chunk.chunkIndex + 1, estimate);
                                // Forwards the chunk with an empty matrix in place of its
                                // log-probabilities. The result is inverted: the callback returns
                                // true when the send was refused, as after the reader has
                                // cancelled the channel.
                                return !sender.send(SegmentationChunk{chunk.chunkIndex, chunk.chunkOffsetSeconds,
                                    chunk.frameDuration, FrameMatrix(), chunk.speakerWeights});
                            });
                    } catch (...) {
                        // Ends the channel with the error before rethrowing, so the extraction
                        // does not wait for chunks that will not come. The rethrow then lets the
                        // shared control record the failure.
                        sender.finish(std::current_exception());
                        throw;
                    }
                    // Marks the normal end of the chunks; without it the extraction would go on
                    // waiting for another.
                    sender.finish();
                    segmentationSeconds = platform::secondsSince(started);
                });
            },
            "OfflineSegmentation");
        // The receiver is moved in, making this task its only owner, and `mutable` lets the body
        // consume and cancel it.
        platform::Task extracting(
            [&, chunks = std::move(receiver)]() mutable {
                const platform::ModelThreadBudget::Scope share(threads, embeddingStage);
                control.run([&] {
                    OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
                        PLDATransform(models.pldaRhoModel, models.pldaPsi), config);
                    // The clustering and the reconstruction read the masks from
                    // the segmentation, never from the embeddings.
                    extractor.keepsFrameWeights = false;
                    // Starts after the extractor is built, so construction is not counted. Time
                    // spent waiting for chunks is, which makes this duration overlap the
                    // segmentation's.
                    const auto started = Clock::now();
                    embeddings = extractor.extractEmbeddings(source, chunks);
                    embeddingSeconds = platform::secondsSince(started);
                });
                // The reader is gone: a segmentation still sending stops delivering.
                chunks.cancel();
            },
            "OfflineEmbedding");
        // Both joins happen inside this block because the task bodies refer to locals of this
        // function.
        segmenting.join();
        extracting.join();
        sender.finish();
    }
    // Read without the mutex, since both tasks are joined and nothing can write it any more.
    if (control.firstError) {
        // A stage stopped by the caller reports the caller's cancellation.
        if (platform::isCancelled())
            throw platform::CancellationError();
        std::rethrow_exception(control.firstError);
    }
    // Covers a cancellation that arrived as the stages were finishing, too late for either to fail
    // on it.
    platform::checkCancellation();
    releaseFreeMemory();

    logger_.debug("Segmentation completed in " + platform::shortestText(segmentationSeconds) + "s (async)");
    logger_.debug("Embedding extraction produced " + std::to_string(embeddings.size()) + " vectors in "
        + platform::shortestText(embeddingSeconds) + "s (async)");
    if (embeddings.empty())
        throw OfflineDiarizationError::noSpeechDetected();

    // The clustering's own copies, each made once: the vectors in double,
    // those of the finite ones only when some are not, and the PLDA rows
    // moved out of the embeddings unless the export still writes them.
    const bool exporting = config.exportSettings.embeddingsPath.has_value();
    // Must run before the loop below, which may empty the vectors held by the embeddings.
    const auto finite = finiteEmbeddingIndices(embeddings);
    std::vector<std::vector<double>> allVectors;
    allVectors.reserve(embeddings.size());
    for (auto& embedding : embeddings) {
        allVectors.emplace_back(embedding.embedding256.begin(), embedding.embedding256.end());
        // Swapping with an empty vector gives the memory back at once, where clear() would keep
        // the capacity.
        if (!exporting)
            std::vector<float>().swap(embedding.embedding256);
    }
    const auto clusteringStart = Clock::now();

    std::vector<std::vector<double>> finiteVectors;
    std::vector<std::vector<double>> clusterRho;
    clusterRho.reserve(finite.size());
    for (const auto index : finite) {
        // Copies are made only when something was filtered out. With 8 finite embeddings out of
        // 10, finiteVectors receives 8 rows; with 10 out of 10 it stays empty and the clustering
        // reads allVectors directly.
        if (finite.size() < embeddings.size())
            finiteVectors.push_back(allVectors[index]);
        // Row i of clusterRho must describe the same embedding as row i of clusterVectors. When
        // nothing is filtered, this relies on `finite` listing the indices in ascending order.
        auto& rho = embeddings[index].rho128;
        if (exporting)
            clusterRho.push_back(rho);
        else
            clusterRho.push_back(std::move(rho));
    }
    const auto& clusterVectors = finite.size() < embeddings.size() ? finiteVectors : allVectors;
    logger_.debug("Clustering will use " + std::to_string(clusterVectors.size()) + "/" + std::to_string(embeddings.size())
        + " embeddings (NaN filtered)");

    // A single vector has nothing to be merged with, so its warm start is simply cluster 0.
    const std::vector<int64_t> warmStart = clusterVectors.size() > 1
        ? AHCClustering().cluster(clusterVectors, config.clustering.threshold)
        : std::vector<int64_t>{0};
    platform::checkCancellation();
    // Stays empty when neither a count nor a bound is set. The limits are resolved against the
    // number of vectors being clustered, not the number of embeddings extracted.
    std::optional<SpeakerCountConstraints> constraints;
    const auto& clustering = config.clustering;
    if (clustering.numSpeakers || clustering.minSpeakers || clustering.maxSpeakers)
        constraints = SpeakerCountConstraints::resolve(static_cast<int64_t>(clusterVectors.size()), clustering.numSpeakers,
            clustering.minSpeakers, clustering.maxSpeakers);
    const VBxClustering vbx{config, models.pldaPsi};
    const auto vbxOutput = vbx.cluster(clusterRho, clusterVectors, warmStart, constraints);
    platform::checkCancellation();

    auto centroids = computeCentroids(clusterVectors, vbxOutput, warmStart);
    // When the clustering yields no centroid, one is taken from the unfiltered vectors, so that
    // the assignment below still has something to choose.
    if (centroids.empty())
        centroids = meanCentroid(allVectors);
    // Labels are given to all the embeddings, also those kept out of the clustering, so that
    // labels[i] belongs to embeddings[i] for the chunk assignments and the export.
    const auto labels = assignToNearestCentroid(allVectors, centroids);
    const auto assignments = buildChunkAssignments(segmentation, embeddings, labels, static_cast<int64_t>(centroids.size()));
    const double clusteringSeconds = platform::secondsSince(clusteringStart);
    if (labels.empty())
        logger_.debug("Clustering completed in " + platform::shortestText(clusteringSeconds) + "s with no assignments");
    else
        logger_.debug("Clustering completed in " + platform::shortestText(clusteringSeconds) + "s with "
            + std::to_string(centroids.size()) + " centroids (assignment histogram: " + histogramText(labels) + ")");
    platform::checkCancellation();

    releaseFreeMemory();

    const OfflineReconstruction reconstruction(config);
    auto segments = reconstruction.reconstruct(segmentation, assignments, centroids);
    auto speakerDatabase = OfflineReconstruction::buildSpeakerDatabase(segments);

    // The embeddings still hold their vectors here, because `exporting` kept the loops above from
    // freeing or moving them.
    if (config.exportSettings.embeddingsPath)
        exportEmbeddings(embeddings, labels, *config.exportSettings.embeddingsPath, logger_);

    const double total = platform::secondsSince(pipelineStart);
    // The two stages run side by side, so their durations can add up to more than the elapsed
    // time. A total of 10 s with stages of 7 s and 6 s and 1 s of clustering gives -4, reported as
    // 0.
    const double postProcessing = std::max(0.0, total - segmentationSeconds - embeddingSeconds - clusteringSeconds);
    return DiarizationResult{std::move(segments), std::move(speakerDatabase),
        PipelineTimings::make(models.compilationDuration, audioLoadingSeconds, segmentationSeconds, embeddingSeconds,
            clusteringSeconds, postProcessing)};
}

} // namespace zerrant
