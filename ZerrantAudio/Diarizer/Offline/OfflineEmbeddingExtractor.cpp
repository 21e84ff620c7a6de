/*
 * Checks the FBank and embedding models' inputs and outputs in the constructor, and derives from
 * them the array shapes and batch limits that later calls use. Audio goes through makeAudioArray
 * and runFBankBatch to features, which computeEmbeddings combines with speaker masks, several to a
 * prediction where the model accepts that. Input arrays come from the shared memoryOptimizer. The
 * overload taking a finished segmentation replays it as a stream of chunks into the streaming
 * overload.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineEmbeddingExtractor.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/SegmentationOutput.h"
#include "ZerrantAudio/ML/ANEMemoryUtils.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/ML/ArrayBatchProvider.h"

#include <algorithm>

namespace zerrant {

namespace {

using platform::MultiArrayConstraint;
using platform::ShapeConstraintType;

// The shape a constraint fixes: none for a ranged one (its default shape is
// only the lower bounds).
const std::vector<int64_t>& fixedShape(const MultiArrayConstraint& constraint)
{
    // Static because the function returns a reference, which has to outlive the call.
    static const std::vector<int64_t> none;
    return constraint.shapeConstraint.type == ShapeConstraintType::range ? none : constraint.shape;
}

// The first listed shape, or null when there is none. The pointer refers into the constraint and
// lives no longer than it does.
const std::vector<int64_t>* firstEnumerated(const MultiArrayConstraint& constraint)
{
    const auto& shapes = constraint.shapeConstraint.enumeratedShapes;
    return constraint.shapeConstraint.type == ShapeConstraintType::enumerated && !shapes.empty() && !shapes.front().empty()
        ? &shapes.front()
        : nullptr;
}

// Null for a missing feature, another feature type or no constraint, so one test by the caller
// covers the three cases.
const MultiArrayConstraint* arrayConstraint(const platform::FeatureDescription* feature)
{
    return feature && feature->type == platform::FeatureType::multiArray && feature->multiArrayConstraint
        ? &*feature->multiArrayConstraint
        : nullptr;
}

std::string joinedShape(const std::vector<int64_t>& shape)
{
    std::string text;
    for (size_t i = 0; i < shape.size(); ++i)
        text += (i > 0 ? "×" : "") + std::to_string(shape[i]);
    return text;
}

// The largest n ≤ 32 such that the weights input takes `single` with n rows
// and the output may have n rows, for n and every smaller count.
int64_t rowLimit(const MultiArrayConstraint& weights, std::vector<int64_t> single, const MultiArrayConstraint* output)
{
    // Without a leading row dimension beside the frames, or without a described output array,
    // masks go one at a time.
    if (single.size() < 2 || !output)
        return 1;
    std::vector<int64_t> rows = output->shape;
    int64_t limit = 1;
    for (int64_t n = 2; n <= 32; ++n) {
        single.front() = n;
        if (!rows.empty())
            rows.front() = n;
        // Stops at the first refusal: with 2 to 8 accepted and 9 refused the limit is 8, even if
        // 16 would pass. An output of unstated shape sets no limit.
        if (!weights.allows(single) || (!rows.empty() && !output->allows(rows)))
            break;
        limit = n;
    }
    return limit;
}

} // namespace

// The last fixed dimension of at least 1, looking no further back than the second to last: [1, 1,
// 160000] gives 160000, [1, 589, 0] gives 589. A ranged constraint, or no usable dimension, gives
// the fallback.
int64_t OfflineEmbeddingExtractor::lastDimension(const MultiArrayConstraint& constraint, int64_t fallback)
{
    const auto& shape = fixedShape(constraint);
    if (shape.empty())
        return fallback;
    if (shape.back() >= 1)
        return shape.back();
    if (shape.size() >= 2 && shape[shape.size() - 2] >= 1)
        return shape[shape.size() - 2];
    return fallback;
}

// Prefers the enumerated shapes, then the fixed shape, then the number of ranged dimensions, the
// order inputShape follows too. The result can be 0, so the constructor raises it to a minimum.
int64_t OfflineEmbeddingExtractor::rank(const MultiArrayConstraint& constraint)
{
    if (const auto* enumerated = firstEnumerated(constraint))
        return static_cast<int64_t>(enumerated->size());
    if (!fixedShape(constraint).empty())
        return static_cast<int64_t>(fixedShape(constraint).size());
    return static_cast<int64_t>(constraint.shapeConstraint.sizeRangeForDimension.size());
}

// Builds a concrete shape: dimensions the model states are kept, and those below 1 come from
// desired. A stated [1, 0, 160000] with desired [1, 1, 160000] becomes [1, 1, 160000].
std::vector<int64_t> OfflineEmbeddingExtractor::inputShape(const MultiArrayConstraint& constraint,
    const std::vector<int64_t>& desired)
{
    auto wanted = [&](size_t i) {
        // Positions past the end of desired repeat its last value, and the result is raised to 1
        // so that no dimension is zero.
        const int64_t value = desired.empty() ? 1 : desired[std::min(i, desired.size() - 1)];
        return std::max<int64_t>(value, 1);
    };
    const std::vector<int64_t>* shape = firstEnumerated(constraint);
    if (!shape && !fixedShape(constraint).empty())
        shape = &fixedShape(constraint);
    std::vector<int64_t> result;
    if (shape) {
        for (size_t i = 0; i < shape->size(); ++i)
            result.push_back((*shape)[i] >= 1 ? (*shape)[i] : wanted(i));
        return result;
    }
    const auto& ranges = constraint.shapeConstraint.sizeRangeForDimension;
    if (!ranges.empty()) {
        // A ranged dimension takes its lower bound, not the desired size, unless that bound is
        // below 1.
        for (size_t i = 0; i < ranges.size(); ++i)
            result.push_back(ranges[i].lowerBound >= 1 ? ranges[i].lowerBound : wanted(i));
        return result;
    }
    for (size_t i = 0; i < desired.size(); ++i)
        result.push_back(wanted(i));
    return result;
}

OfflineEmbeddingExtractor::OfflineEmbeddingExtractor(platform::CompiledModel fbank, platform::CompiledModel embedding,
    PLDATransform plda, OfflineDiarizerConfig configuration)
    : fbankModel(std::move(fbank))
    , embeddingModel(std::move(embedding))
    , pldaTransform(std::move(plda))
    , config(std::move(configuration))
    , logger(librarySubsystem, "OfflineEmbedding")
    , memoryOptimizer(std::make_shared<ANEMemoryOptimizer>())
{
    // Does not return, which is why pointers tested before a call to it can be dereferenced after
    // it.
    auto refuse = [&](const std::string& message) {
        logger.error(message);
        throw OfflineDiarizationError::modelNotLoaded(message);
    };
    const auto& fbankDescription = fbankModel.modelDescription();
    const auto& embeddingDescription = embeddingModel.modelDescription();

    const auto* audio = arrayConstraint(fbankDescription.input(fbankInputName));
    if (!audio)
        refuse("FBANK model is missing `audio` multiarray input; required for offline pipeline");
    const int64_t windowSamples = config.chunkSize();
    // The smaller of the configured window and the model's input length, at least 1. A ranged
    // input has no fixed length and takes the window's.
    audioSampleCount = std::max<int64_t>(1, std::min(windowSamples, lastDimension(*audio, windowSamples)));
    // Ones, with the sample count last: [1, 1, 160000] for a three-dimensional input of that
    // length.
    std::vector<int64_t> desiredAudio(static_cast<size_t>(std::max<int64_t>(3, rank(*audio))), 1);
    desiredAudio.back() = audioSampleCount;
    fbankInputShape = inputShape(*audio, desiredAudio);

    if (!arrayConstraint(fbankDescription.output(fbankOutputName)))
        refuse("FBANK model missing `fbank_features` multiarray output");
    if (!arrayConstraint(embeddingDescription.input(fbankFeatureName)))
        refuse("Embedding model missing `fbank_features` multiarray input");
    const auto* weights = arrayConstraint(embeddingDescription.input(weightInputName));
    if (!weights)
        refuse("Embedding model missing `weights` multiarray input");
    weightFrameCount = std::max<int64_t>(1, lastDimension(*weights, platform::DiarizerWindow::kFrames));
    std::vector<int64_t> desiredWeights(static_cast<size_t>(std::max<int64_t>(2, rank(*weights))), 1);
    desiredWeights.back() = weightFrameCount;
    weightInputShape = inputShape(*weights, desiredWeights);
    // Caps both the windows in a FBank batch and the records in a PLDA batch of the streaming
    // extraction.
    modelBatchLimit = std::clamp<int64_t>(config.embedding.batchSize, 1, 32);
    if (!embeddingDescription.output(embeddingOutputName))
        refuse("Embedding model missing `embedding` multiarray output");
    // Depends on the model's shapes, not on the configured batch size. An output that is not a
    // described array passes the check above but limits predictions to one mask.
    maskBatchLimit = rowLimit(*weights, weightInputShape, arrayConstraint(embeddingDescription.output(embeddingOutputName)));

    logger.debug("Offline embedding configured with FBANK input " + fbankInputName + "[" + joinedShape(fbankInputShape) + "] → "
        + fbankOutputName + "; embedding consumes " + fbankFeatureName + " + " + weightInputName + "["
        + joinedShape(weightInputShape) + "] (frames=" + std::to_string(weightFrameCount)
        + "), maxBatch=" + std::to_string(modelBatchLimit) + ", output=" + embeddingOutputName);
}

namespace {

// Copies at most count values into a new array, dropping what does not fit; elements past n stay
// as createAlignedArray delivered them.
platform::MultiArray zeroedWith(const ANEMemoryOptimizer& pool, const std::vector<int64_t>& shape, const float* values,
    int64_t count)
{
    auto array = pool.createAlignedArray(shape, platform::MultiArrayDataType::float32);
    const int64_t n = std::max<int64_t>(0, std::min(array.count(), count));
    // Written by linear index so padded strides are respected.
    if (array.isContiguous()) {
        std::copy_n(values, n, array.data<float>());
    } else {
        for (int64_t i = 0; i < n; ++i)
            array.data<float>()[array.storageOffset(i)] = values[i];
    }
    return array;
}

// The Embedding model's output array for one "weights" array over the features.
platform::MultiArray predictEmbedding(const OfflineEmbeddingExtractor& extractor, const platform::MultiArray& features,
    const platform::MultiArray& weights)
{
    const auto output = extractor.embeddingModel.prediction(platform::DictionaryFeatureProvider{
        {extractor.fbankFeatureName, features}, {extractor.weightInputName, weights}});
    auto embedding = output.multiArray(extractor.embeddingOutputName);
    if (!embedding)
        throw OfflineDiarizationError::processingFailed(
            "Embedding model missing " + extractor.embeddingOutputName + " output");
    return std::move(*embedding);
}

} // namespace

platform::MultiArray OfflineEmbeddingExtractor::makeAudioArray(const float* samples, int64_t count) const
{
    return zeroedWith(*memoryOptimizer, fbankInputShape, samples, std::min(count, audioSampleCount));
}

platform::MultiArray OfflineEmbeddingExtractor::makeWeightsArray(std::span<const float> weights) const
{
    return zeroedWith(*memoryOptimizer, weightInputShape, weights.data(),
        std::min(static_cast<int64_t>(weights.size()), weightFrameCount));
}

// Returns one feature array per input, in input order, or throws; the streaming extraction pairs
// them with its windows by index.
std::vector<platform::MultiArray> OfflineEmbeddingExtractor::runFBankBatch(const std::vector<platform::MultiArray>& audio) const
{
    if (audio.empty())
        return {};
    std::vector<platform::DictionaryFeatureProvider> providers;
    providers.reserve(audio.size());
    for (const auto& array : audio)
        providers.push_back(platform::DictionaryFeatureProvider{{fbankInputName, array}});
    const auto results = fbankModel.predictions(platform::ArrayBatchProvider(std::move(providers)));
    if (results.count() != static_cast<int64_t>(audio.size()))
        throw OfflineDiarizationError::processingFailed("FBANK batch produced " + std::to_string(results.count())
            + " outputs for " + std::to_string(audio.size()) + " inputs");
    std::vector<platform::MultiArray> features;
    features.reserve(audio.size());
    for (int64_t i = 0; i < results.count(); ++i) {
        auto array = results.features(i).multiArray(fbankOutputName);
        if (!array)
            throw OfflineDiarizationError::processingFailed(
                "FBANK model missing " + fbankOutputName + " output at batch index " + std::to_string(i));
        features.push_back(std::move(*array));
    }
    return features;
}

platform::MultiArray OfflineEmbeddingExtractor::runFBank(const platform::MultiArray& audio) const
{
    auto features = runFBankBatch({audio});
    if (features.empty())
        throw OfflineDiarizationError::processingFailed("FBANK model produced no output");
    return features.front();
}

std::vector<float> OfflineEmbeddingExtractor::computeEmbedding(const platform::MultiArray& fbankFeatures,
    const platform::MultiArray& weights) const
{
    const auto embedding = predictEmbedding(*this, fbankFeatures, weights);
    if (embedding.count() == 0)
        return {};
    return embedding.toVector<float>();
}

// Returns one embedding per mask, in mask order, running up to maskBatchLimit masks at a time over
// the same features. Five masks at a limit of 2 go as 2, 2 and 1.
std::vector<std::vector<float>> OfflineEmbeddingExtractor::computeEmbeddings(const platform::MultiArray& fbankFeatures,
    const std::vector<std::vector<float>>& masks) const
{
    std::vector<std::vector<float>> embeddings;
    embeddings.reserve(masks.size());
    for (size_t first = 0; first < masks.size(); first += static_cast<size_t>(maskBatchLimit)) {
        platform::checkCancellation();
        const size_t rows = std::min(masks.size() - first, static_cast<size_t>(maskBatchLimit));
        // A lone mask uses weightInputShape unchanged, which also serves models that do not accept
        // several rows.
        if (rows == 1) {
            embeddings.push_back(computeEmbedding(fbankFeatures, makeWeightsArray(masks[first])));
            continue;
        }
        auto shape = weightInputShape;
        // rowLimit has already tried this shape with this many rows, since rows does not exceed
        // maskBatchLimit.
        shape.front() = static_cast<int64_t>(rows);
        auto weights = memoryOptimizer->createAlignedArray(shape, platform::MultiArrayDataType::float32);
        // Logical elements per mask: shape [3, 589] holds 1767, so rowSize is 589 and the third
        // mask starts at 1178. storageOffset then turns that index into a position in the possibly
        // padded storage.
        const int64_t rowSize = weights.count() / static_cast<int64_t>(rows);
        for (size_t r = 0; r < rows; ++r) {
            const auto& mask = masks[first + r];
            // Bounded by rowSize too, so a mask cannot spill into the next row.
            const int64_t n = std::min({static_cast<int64_t>(mask.size()), weightFrameCount, rowSize});
            const int64_t base = static_cast<int64_t>(r) * rowSize;
            for (int64_t i = 0; i < n; ++i)
                weights.data<float>()[weights.storageOffset(base + i)] = mask[static_cast<size_t>(i)];
        }
        const auto embedding = predictEmbedding(*this, fbankFeatures, weights);
        // The values are cut into equal rows below, which is right just when the leading dimension
        // counts the masks.
        if (embedding.rank() == 0 || embedding.shape().front() != static_cast<int64_t>(rows))
            throw OfflineDiarizationError::processingFailed("Embedding model returned " + joinedShape(embedding.shape())
                + " for " + std::to_string(rows) + " speaker masks");
        const auto values = embedding.count() == 0 ? std::vector<float>() : embedding.toVector<float>();
        // 768 values for 3 masks give 256 each. An empty output gives size 0 and an empty vector
        // per mask, so the caller's indexing still holds.
        const size_t size = values.size() / rows;
        for (size_t r = 0; r < rows; ++r)
            embeddings.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(r * size),
                values.begin() + static_cast<std::ptrdiff_t>((r + 1) * size));
    }
    return embeddings;
}

// Runs the FBank and embedding models once with an all-zero mask and drops the result; PLDA is
// left out. Errors pass to the caller.
void OfflineEmbeddingExtractor::warmup() const
{
    const auto features = runFBank(memoryOptimizer->createAlignedArray(fbankInputShape, platform::MultiArrayDataType::float32));
    const std::vector<float> zeros(static_cast<size_t>(weightFrameCount), 0.0F);
    computeEmbedding(features, makeWeightsArray(zeros));
}

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& source,
    const SegmentationOutput& segmentation) const
{
    // Unbounded because the whole segmentation is sent before the receiver starts reading.
    auto [sender, receiver] = platform::makeChannel<SegmentationChunk>(platform::ChannelBuffering::unbounded, 0);
    for (int64_t c = 0; c < segmentation.numChunks; ++c) {
        const auto index = static_cast<size_t>(c);
        // Chunks without weights are left out, but c still counts them, so later chunks keep their
        // own index.
        if (index >= segmentation.speakerWeights.size() || segmentation.speakerWeights[index].empty())
            continue;
        // A missing offset assumes windows laid end to end: chunk 3 of 10 s windows starts at 30
        // s.
        const double offset = index < segmentation.chunkOffsets.size()
            ? segmentation.chunkOffsets[index]
            : static_cast<double>(c) * config.segmentation.windowDurationSeconds;
        sender.send({c, offset, segmentation.frameDuration,
            index < segmentation.logProbs.size() ? segmentation.logProbs[index] : FrameMatrix(),
            segmentation.speakerWeights[index]});
    }
    // Marks the end of the stream, which the receive loop of the streaming overload needs in order
    // to stop.
    sender.finish();
    return extractEmbeddings(source, receiver);
}

} // namespace zerrant
