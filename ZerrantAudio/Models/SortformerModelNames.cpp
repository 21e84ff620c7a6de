/*
 * Holds the numbers that set the Sortformer variants apart and expands them into full
 * configurations, file names and compatibility checks. config() and isCompatible() read the same
 * table row and shared constants, so a variant's own preset passes its check.
 */
#include "ZerrantAudio/Models/SortformerModelNames.h"

#include "ZerrantAudio/Models/SortformerConfig.h"

namespace zerrant::ModelNames::Sortformer {

namespace {

struct VariantEntry {
    std::string_view name;
    int64_t chunkLen;
    int64_t chunkRightContext;
    int64_t fifoLen;
    int64_t spkcacheUpdatePeriod;
};

constexpr VariantEntry variantEntries[] = {
    {"Sortformer_v2", 6, 7, 40, 31},
    {"Sortformer_v2.1", 6, 7, 40, 31},
    {"SortformerNvidiaLow_v2", 6, 7, 188, 144},
    {"SortformerNvidiaLow_v2.1", 6, 7, 188, 144},
    {"SortformerNvidiaHigh_v2", 340, 40, 40, 340},
    {"SortformerNvidiaHigh_v2.1", 340, 40, 40, 340},
};

const VariantEntry& variantEntry(Variant variant) { return variantEntries[static_cast<size_t>(variant)]; }

constexpr int64_t leftContext = 1;
constexpr int64_t subsampling = 8;
constexpr int64_t speakerCacheLength = 188;

} // namespace

std::string_view name(Variant variant) { return variantEntry(variant).name; }

std::string fileName(Variant variant) { return std::string(name(variant)) + ".mlmodelc"; }

// Passes an absent variant through as nullopt instead of falling back to the default file.
std::optional<std::string> fileName(std::optional<Variant> variant)
{
    if (!variant)
        return std::nullopt;
    return fileName(*variant);
}

SortformerConfig config(Variant variant)
{
    const auto& e = variantEntry(variant);
    SortformerConfig c;
    c.modelVariant = variant;
    c.numSpeakers = 4;
    c.preEncoderDims = 512;
    c.subsamplingFactor = subsampling;
    c.chunkLen = e.chunkLen;
    c.chunkLeftContext = leftContext;
    c.chunkRightContext = e.chunkRightContext;
    c.fifoLen = e.fifoLen;
    c.spkcacheLen = speakerCacheLength;
    // The table's periods already lie within the limits make() applies: 340 for the high-context
    // rows is one chunk, below the cap of 40 + 340.
    c.spkcacheUpdatePeriod = e.spkcacheUpdatePeriod;
    c.spkcacheSilFramesPerSpk = 3;
    c.debugMode = false;
    c.sampleRate = 16000;
    c.melWindow = 400;
    c.melStride = 160;
    c.melFeatures = 128;
    c.silenceThreshold = 0.2f;
    c.predScoreThreshold = 0.25f;
    c.scoresBoostLatest = 0.05f;
    c.strongBoostRate = 0.75f;
    c.weakBoostRate = 1.5f;
    c.minPosScoresRate = 0.5f;
    c.maxIndex = 99999;
    return c;
}

bool isCompatible(Variant variant, const SortformerConfig& config)
{
    const auto& e = variantEntry(variant);
    // For the fast variants this is (6 + 1 + 7) × 8 = 112 mel frames, for the high-context ones
    // (340 + 1 + 40) × 8 = 3048.
    const int64_t inputFrames = (e.chunkLen + leftContext + e.chunkRightContext) * subsampling;
    int64_t sum = 0;
    int64_t frames = 0;
    // The fields may hold any int64_t, and signed overflow is undefined behaviour, so each step
    // uses a builtin that returns true on overflow. The chain stops at the first one.
    if (__builtin_add_overflow(config.chunkLen, config.chunkLeftContext, &sum)
        || __builtin_add_overflow(sum, config.chunkRightContext, &sum)
        || __builtin_mul_overflow(sum, config.subsamplingFactor, &frames))
        return false;
    // The update period and the scoring fields are not compared, so configurations tuned
    // differently can still fit the same variant.
    return frames == inputFrames && config.fifoLen == e.fifoLen && config.spkcacheLen == speakerCacheLength;
}

const std::set<std::string>& allModelFiles()
{
    // Filled once on first use and then shared; the set iterates in name order, not enum order.
    static const std::set<std::string> files = [] {
        std::set<std::string> set;
        for (auto variant : allVariants)
            set.insert(fileName(variant));
        return set;
    }();
    return files;
}

} // namespace zerrant::ModelNames::Sortformer
