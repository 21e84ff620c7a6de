/*
 * Turns audio into CTC log-probabilities, one row per frame and one column per token class, by
 * running a mel model and then an encoder. computeCtcLogProbs handles one window, padded with
 * zeros to the model's fixed size, and drops the rows that cover only padding.
 * computeCtcLogProbsChunked cuts longer audio into overlapping windows, runs each through
 * computeCtcLogProbs and gives the results in time order to stitchWindows, which averages the
 * overlaps. The window path and applyLogSoftmax share one row transform, so both normalise alike.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CtcKeywordSpotter.h"

#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Shared/Int64Range.h"

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace zerrant {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// Dimensions the model declares for a multi-array feature: its shape, else
// its ranges, else its first enumerated shape.
size_t ctcDeclaredRank(const platform::MultiArrayConstraint& constraint)
{
    if (!constraint.shape.empty())
        return constraint.shape.size();
    const auto& shapes = constraint.shapeConstraint;
    if (!shapes.sizeRangeForDimension.empty())
        return shapes.sizeRangeForDimension.size();
    return shapes.enumeratedShapes.empty() ? 0 : shapes.enumeratedShapes.front().size();
}

// The mel model's "audio": a new (zeroed) array of the declared rank and
// element type holding the clip, so a short clip is followed by silence.
MultiArray ctcAudioArray(const platform::CompiledModel& mel, std::span<const float> clip, int64_t window)
{
    // These defaults hold when the model declares no constraint for the input; any rank but 2 also
    // gives one dimension, and any element type but float16 gives float32.
    bool twoDimensions = false;
    MultiArrayDataType type = MultiArrayDataType::float32;
    if (const auto* audio = mel.modelDescription().input("audio"); audio && audio->multiArrayConstraint) {
        twoDimensions = ctcDeclaredRank(*audio->multiArrayConstraint) == 2;
        if (audio->multiArrayConstraint->dataType == MultiArrayDataType::float16)
            type = MultiArrayDataType::float16;
    }
    // Both copies below write clip.size() elements without a bounds check, so the clip must not be
    // longer than the window; computeCtcLogProbs cuts it beforehand.
    MultiArray array(twoDimensions ? std::vector<int64_t>{1, window} : std::vector<int64_t>{window}, type);
    if (type == MultiArrayDataType::float16) {
        auto* data = array.data<platform::Float16>();
        for (size_t i = 0; i < clip.size(); ++i)
            data[i] = platform::Float16(clip[i]);
    } else {
        std::copy(clip.begin(), clip.end(), array.data<float>());
    }
    return array;
}

MultiArray ctcLengthArray(int64_t value)
{
    // A count outside the int32 range is pinned to the nearest end, where a bare cast would wrap
    // to an unrelated number.
    const int32_t element = static_cast<int32_t>(std::clamp<int64_t>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return MultiArray::fromValues({1}, std::span<const int32_t>(&element, 1));
}

// The row transform: temperature, log-softmax, then the blank bias.
void ctcTransformRow(std::vector<float>& row, int64_t blankId, float temperature, float blankBias)
{
    // An empty row has no maximum to read below.
    if (row.empty())
        return;
    if (temperature != 1.0f)
        for (auto& value : row)
            value /= temperature;
    // Taking out the maximum first keeps exp within float range. For (1000, 1000) both terms are
    // exp(0) = 1, the sum is 2 and the shift about 1000.693, so each value ends near -0.693;
    // exp(1000) itself would overflow.
    const float maximum = *std::max_element(row.begin(), row.end());
    float sum = 0;
    for (const float value : row)
        sum += std::exp(value - maximum);
    const float shift = maximum + std::log(sum);
    for (auto& value : row)
        value -= shift;
    // Applied after normalising, so with a non-zero bias the row's probabilities no longer sum to
    // one. A blank id outside the row is ignored.
    if (blankBias != 0.0f && blankId >= 0 && blankId < static_cast<int64_t>(row.size()))
        row[static_cast<size_t>(blankId)] -= blankBias;
}

std::string ctcFlagText(bool value) { return value ? "true" : "false"; }

} // namespace

CtcKeywordSpotter::CtcKeywordSpotter(CtcModels models, int64_t blankId)
    : logger_("CtcKeywordSpotter")
    , models_(std::move(models))
    , blankId_(blankId)
{
}

// Samples beyond maxModelSamples are ignored here; longer audio belongs in
// computeCtcLogProbsChunked. A missing model output, an unusable mel length or an unexpected
// output rank throws ASRError, while an output with an empty dimension gives a result without
// rows.
CtcLogProbResult CtcKeywordSpotter::computeCtcLogProbs(std::span<const float> audioSamples) const
{
    const int64_t window = maxModelSamples;
    const int64_t n = std::min<int64_t>(window, static_cast<int64_t>(audioSamples.size()));
    const auto clip = audioSamples.first(static_cast<size_t>(n));
    if (debugMode) {
        float absMax = 0;
        double sum = 0;
        for (const float sample : clip) {
            absMax = std::max(absMax, std::fabs(sample));
            sum += sample;
        }
        const double mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
        logger_.debug("  Audio input: count=" + std::to_string(n) + "/" + std::to_string(window)
            + ", abs_max=" + platform::fixedText(absMax, 4) + ", mean=" + platform::fixedText(mean, 6));
        std::string middle;
        // Logs up to five samples from the middle on; a clip of 3 starts at index 1 and shows two.
        for (int64_t i = n / 2; i < std::min(n, n / 2 + 5); ++i)
            middle += (middle.empty() ? "" : ", ") + platform::fixedText(clip[static_cast<size_t>(i)], 4);
        logger_.debug("  mid_5=[" + middle + "]");
    }

    // The audio array is always a full window long, so the separate length is what tells real
    // samples from the zeros after them.
    const DictionaryFeatureProvider melInput{
        {"audio", ctcAudioArray(models_.melSpectrogram(), clip, window)}, {"audio_length", ctcLengthArray(n)}};
    const auto melOutput = models_.melSpectrogram().prediction(melInput, {});
    const auto features = melOutput.multiArray("melspectrogram_features");
    if (!features)
        throw ASRError::processingFailed("Missing melspectrogram_features from CTC MelSpectrogram model");
    const auto& shape = features->shape();
    std::optional<int64_t> melLength;
    if (const auto given = melOutput.multiArray("mel_length"); given && given->count() > 0) {
        // A length the model gives that no frame count can be is no length.
        const double value = given->value(0);
        if (fitsInt64(value))
            melLength = static_cast<int64_t>(value);
    }
    else if (!shape.empty())
        melLength = shape.back();
    // With four dimensions the third one overrides both the model's own length and the last
    // dimension: a shape of [1, 1, 1500, 80] gives 1500, not 80.
    if (shape.size() == 4)
        melLength = shape[2];
    if (debugMode)
        logger_.debug("Mel features shape: " + platform::shapeText(shape) + ", mel_length: "
            + (melLength ? std::to_string(*melLength) : std::string("nil")));
    // Still empty here with a usable shape only if the model gave a length that does not fit an
    // int64 and the rank is not 4; the last dimension then stands in.
    if (!melLength && !shape.empty())
        melLength = shape.back();
    if (!melLength || *melLength <= 0)
        throw ASRError::processingFailed("Invalid mel_length for CTC encoder input");

    const platform::Float16 one(1.0f);
    const DictionaryFeatureProvider encoderInput{{"melspectrogram_features", *features},
        {"mel_length", ctcLengthArray(*melLength)}, {"input_1", MultiArray::fromValues({1, 1, 1, 1}, std::span(&one, 1))}};
    const auto encoderOutput = models_.encoder().prediction(encoderInput, {});
    const auto raw = encoderOutput.multiArray("ctc_head_raw_output");
    std::optional<MultiArray> softmaxed;
    // The raw output is preferred, and this one is used only when the raw one is absent.
    if (!raw)
        softmaxed = encoderOutput.multiArray("ctc_head_output");
    if (debugMode)
        logger_.debug("CTC outputs available: ctc_head_raw_output=" + ctcFlagText(raw.has_value())
            + ", ctc_head_output=" + ctcFlagText(encoderOutput.multiArray("ctc_head_output").has_value()));
    if (!raw && !softmaxed)
        throw ASRError::processingFailed(
            "Missing CTC head output from encoder model (expected ctc_head_raw_output or ctc_head_output)");
    const MultiArray& output = raw ? *raw : *softmaxed;
    if (debugMode) {
        logger_.debug("CTC raw output shape: " + platform::shapeText(output.shape()));
        logger_.debug(std::string("Using output: ")
            + (raw ? "ctc_head_raw_output (raw logits)" : "ctc_head_output (post-softmax)"));
    }

    const auto& dims = output.shape();
    if (dims.size() != 3 && dims.size() != 4)
        throw ASRError::processingFailed("Unexpected CTC output rank: " + platform::shapeText(dims));
    // Rank 3 is read as batch, frames, classes, and rank 4 as batch, classes, a third dimension,
    // frames. So [1, 188, 1025] and [1, 1025, 1, 188] both mean 188 frames of 1025 classes. Only
    // the first entry along the batch and that third dimension is read.
    const bool classesFirst = dims.size() == 4;
    const int64_t frames = classesFirst ? dims[3] : dims[1];
    const int64_t classes = classesFirst ? dims[1] : dims[2];
    Matrix rows;
    // An array with an empty dimension holds no values to read, whatever T and V say.
    const bool holdsValues = std::none_of(dims.begin(), dims.end(), [](int64_t d) { return d <= 0; });
    if (frames >= 1 && classes >= 1 && holdsValues) {
        // The values are read through a float pointer, so other element types are converted first.
        // The strides must come from this array and not from output, since a conversion may lay
        // the elements out differently.
        const MultiArray values = output.dataType() == MultiArrayDataType::float32 ? output : output.converted(MultiArrayDataType::float32);
        const float* data = values.data<float>();
        const auto& strides = values.strides();
        // Strides, not dimensions, locate an element, which also works for arrays with gaps
        // between rows. For a packed [1, 1025, 1, 188] the frame stride is 1 and the class stride
        // 188, so frame 2 of class 3 lies at 2 * 1 + 3 * 188 = 566.
        const int64_t frameStride = classesFirst ? strides[3] : strides[1];
        const int64_t classStride = classesFirst ? strides[1] : strides[2];
        rows.assign(static_cast<size_t>(frames), std::vector<float>(static_cast<size_t>(classes)));
        for (int64_t t = 0; t < frames; ++t) {
            auto& row = rows[static_cast<size_t>(t)];
            for (int64_t v = 0; v < classes; ++v)
                row[static_cast<size_t>(v)] = data[t * frameStride + v * classStride];
            ctcTransformRow(row, blankId_, temperature, blankBias);
        }
    }

    // Rows past the clip cover only padding.
    const int64_t total = static_cast<int64_t>(rows.size());
    if (total > 0 && n < window) {
        // The rows are taken to cover the full window evenly. With a window of 240000 samples and
        // 200 rows, each covers 1200; a clip of 60500 samples reaches 50.4 rows, rounded up to 51
        // so that the partly filled one stays.
        const double samplesPerFrame = static_cast<double>(window) / static_cast<double>(total);
        const auto validFrames = static_cast<int64_t>(std::ceil(static_cast<double>(n) / samplesPerFrame));
        // At least one row is kept, even for an empty clip.
        const int64_t clampedFrames = validFrames < 1 ? 1 : std::min(validFrames, total);
        if (debugMode) {
            logger_.debug("[DEBUG] Trimming CTC frames:");
            logger_.debug("[DEBUG]   totalFrames=" + std::to_string(total) + ", sampleCount=" + std::to_string(n)
                + ", maxModelSamples=" + std::to_string(window));
            logger_.debug("[DEBUG]   samplesPerFrame=" + platform::fixedText(samplesPerFrame, 2) + ", validFrames="
                + std::to_string(validFrames) + ", clampedFrames=" + std::to_string(clampedFrames));
        }
        rows.resize(static_cast<size_t>(clampedFrames));
    }
    const int64_t kept = static_cast<int64_t>(rows.size());
    if (debugMode)
        logger_.debug("Log-probs: " + std::to_string(kept) + " frames (total: " + std::to_string(total)
            + "), vocab size: " + std::to_string(rows.empty() ? 0 : rows.front().size()));

    CtcLogProbResult result;
    // Derived from the clip and the kept rows, so it can differ slightly from the full-window
    // value: 60500 samples over 51 rows is about 1186 per row, not 1200. Without rows it is 0,
    // which stitchWindows takes in the first window as nothing to stitch.
    result.frameDuration = kept == 0
        ? 0.0
        : (static_cast<double>(n) / static_cast<double>(kept)) / static_cast<double>(sampleRate);
    result.totalFrames = kept;
    result.audioSamplesUsed = n;
    result.logProbs = std::move(rows);
    return result;
}

CtcLogProbResult CtcKeywordSpotter::computeCtcLogProbsChunked(std::span<const float> audioSamples) const
{
    const auto total = static_cast<int64_t>(audioSamples.size());
    const int64_t chunk = maxModelSamples;
    const int64_t stride = chunk - chunkOverlapSamples;
    // Windows that do not move forward would never reach the end.
    if (stride <= 0 && total > 0)
        throw ASRError::processingFailed("Invalid CTC chunking: overlap " + std::to_string(chunkOverlapSamples)
            + " is not shorter than the window " + std::to_string(chunk));
    // Half-open sample ranges. With a window of 10, an overlap of 2 and 25 samples the stride is 8
    // and the ranges are 0-10, 8-18 and 16-25. Empty audio gives none.
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (int64_t start = 0; total > 0;) {
        ranges.emplace_back(start, std::min(start + chunk, total));
        // Stopping at the first window that reaches the end avoids a further one holding only
        // samples already covered: 18 samples need 0-10 and 8-18, not 16-18.
        if (start + chunk >= total)
            break;
        start += stride;
    }
    const auto seconds = [&](int64_t samples) {
        return platform::fixedText(static_cast<double>(samples) / static_cast<double>(sampleRate), 2);
    };
    if (debugMode) {
        logger_.debug("=== Chunked CTC Processing ===");
        logger_.debug("Total samples: " + std::to_string(total) + " (" + seconds(total) + "s)");
        logger_.debug("Chunk size: " + std::to_string(chunk) + ", overlap: " + std::to_string(chunkOverlapSamples)
            + ", stride: " + std::to_string(stride));
        logger_.debug("Number of chunks: " + std::to_string(ranges.size()));
    }
    std::vector<CtcLogProbResult> windows;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const auto [start, end] = ranges[i];
        if (debugMode)
            logger_.debug("  Chunk " + std::to_string(i + 1) + "/" + std::to_string(ranges.size()) + ": samples ["
                + std::to_string(start) + "-" + std::to_string(end) + "] = [" + seconds(start) + "-" + seconds(end) + "s]");
        // A range never exceeds one window, so nothing is cut off here. Each window but the last
        // is full, so only the last can lose padding rows.
        windows.push_back(computeCtcLogProbs(
            audioSamples.subspan(static_cast<size_t>(start), static_cast<size_t>(end - start))));
        if (debugMode)
            logger_.debug("    -> " + std::to_string(windows.back().totalFrames) + " frames, frameDuration="
                + platform::fixedText(windows.back().frameDuration, 4) + "s");
    }
    auto stitched = stitchWindows(windows, chunkOverlapSamples, sampleRate, total);
    if (debugMode && !windows.empty() && windows.front().frameDuration > 0) {
        logger_.debug("Concatenated: " + std::to_string(stitched.totalFrames) + " total frames");
        logger_.debug("Overlap frames averaged: "
            + std::to_string(static_cast<int64_t>((static_cast<double>(chunkOverlapSamples) / static_cast<double>(sampleRate))
                / windows.front().frameDuration))
            + " per boundary");
        logger_.debug("==============================");
    }
    return stitched;
}

// Expects the windows in time order and measures all of them by the first one's frame duration. If
// that is zero, negative or NaN the result is empty, whatever the later windows hold.
CtcLogProbResult CtcKeywordSpotter::stitchWindows(
    const std::vector<CtcLogProbResult>& windows, int64_t overlapSamples, int64_t sampleRate, int64_t totalSamples)
{
    if (windows.empty() || !(windows.front().frameDuration > 0))
        return {};
    // The overlap counted in frames: 32000 samples at 16000 per second are 2 s, and at 0.075 s per
    // frame that is 26.67, truncated to 26 below.
    const double overlap
        = (static_cast<double>(overlapSamples) / static_cast<double>(sampleRate)) / windows.front().frameDuration;
    // Truncated toward zero; out of range only for absurd frame durations.
    const int64_t overlapFrames = !(overlap > 0) ? 0
        : fitsInt64(overlap)                     ? static_cast<int64_t>(overlap)
                                                 : std::numeric_limits<int64_t>::max();
    Matrix stitched;
    for (size_t w = 0; w < windows.size(); ++w) {
        const auto& rows = windows[w].logProbs;
        if (rows.empty())
            continue;
        if (w == 0) {
            stitched = rows;
            continue;
        }
        const auto existing = static_cast<int64_t>(stitched.size());
        const auto count = static_cast<int64_t>(rows.size());
        // m is limited by the rows stitched so far and p also by the new window's rows, so neither
        // index below can leave its matrix.
        const int64_t m = std::min(existing, overlapFrames);
        const int64_t p = std::min(m, count);
        for (int64_t j = 0; j < p; ++j) {
            // With 100 rows stitched, 26 overlapping and 100 new ones, rows 74 to 99 are averaged
            // with new rows 0 to 25 and the other 74 are appended, making 174.
            auto& target = stitched[static_cast<size_t>(existing - p + j)];
            const auto& source = rows[static_cast<size_t>(j)];
            // Averages logarithms, so -1 and -3 give -2, the geometric mean of the two
            // probabilities; such a row need not sum to exactly one. The smaller size bounds the
            // loop in case the class counts differ.
            for (size_t v = 0; v < std::min(target.size(), source.size()); ++v)
                target[v] = 0.5f * (target[v] + source[v]);
        }
        // If the new window has no more than m rows, all of them were averaged in above and
        // nothing is left to append. Otherwise p equals m, and the copy starts right after the
        // averaged rows.
        if (m < count)
            stitched.insert(stitched.end(), rows.begin() + p, rows.end());
    }
    CtcLogProbResult result;
    result.frameDuration = windows.front().frameDuration;
    result.totalFrames = static_cast<int64_t>(stitched.size());
    // The whole audio's count, since adding up the windows would count each overlap twice: ranges
    // 0-10, 8-18 and 16-25 add up to 29 samples for 25.
    result.audioSamplesUsed = totalSamples;
    result.logProbs = std::move(stitched);
    return result;
}

CtcKeywordSpotter::Matrix CtcKeywordSpotter::applyLogSoftmax(
    const Matrix& rawLogits, int64_t blankId, float temperature, float blankBias)
{
    // Works on a copy, so the caller's logits stay as they are. Each row is normalised on its own,
    // and empty rows pass through unchanged.
    Matrix rows = rawLogits;
    for (auto& row : rows)
        ctcTransformRow(row, blankId, temperature, blankBias);
    return rows;
}

} // namespace zerrant
