#include "ZerrantAudio/Diarizer/Streaming/LSEENDMetadata.h"

#include "ZerrantAudio/Diarizer/Streaming/LSEENDError.h"

#include "Platform/Values/Json.h"
#include "Platform/Values/JsonFields.h"
#include "Platform/Values/SnakeCaseKeys.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

namespace zerrant {

namespace {

constexpr platform::JsonFields kLSEENDMetadataFields{
    platform::jsonField("chunkSize", &LSEENDMetadata::chunkSize),
    platform::jsonField("frameDurationSeconds", &LSEENDMetadata::frameDurationSeconds),
    platform::jsonField("maxSpeakers", &LSEENDMetadata::maxSpeakers),
    platform::jsonField("sampleRate", &LSEENDMetadata::sampleRate),
    platform::jsonField("maxNspks", &LSEENDMetadata::maxNspks),
    platform::jsonField("hopLength", &LSEENDMetadata::hopLength),
    platform::jsonField("winLength", &LSEENDMetadata::winLength),
    platform::jsonField("nMels", &LSEENDMetadata::nMels),
    platform::jsonField("contextSize", &LSEENDMetadata::contextSize),
    platform::jsonField("subsampling", &LSEENDMetadata::subsampling),
    platform::jsonField("convDelay", &LSEENDMetadata::convDelay),
    platform::jsonField("nUnits", &LSEENDMetadata::nUnits),
    platform::jsonField("nHeads", &LSEENDMetadata::nHeads),
    platform::jsonField("encNLayers", &LSEENDMetadata::encNLayers),
    platform::jsonField("decNLayers", &LSEENDMetadata::decNLayers),
    platform::jsonField("convKernelSize", &LSEENDMetadata::convKernelSize),
};

// Sizes stay below this many elements, so that aligned rows (up to 16 times
// wider) of 4-byte values still count in 64 bits.
constexpr int64_t kMaxElements = std::numeric_limits<int64_t>::max() / 64;

// Folds non-negative values with a checked operation; -1 once a value is
// negative or the result passes kMaxElements.
template <typename Operation>
int64_t bounded(std::initializer_list<int64_t> values, int64_t start, Operation operation)
{
    int64_t result = start;
    for (const int64_t value : values)
        if (value < 0 || operation(result, value, &result) || result > kMaxElements)
            return -1;
    return result;
}

int64_t boundedProduct(std::initializer_list<int64_t> factors)
{
    return bounded(factors, 1, [](int64_t a, int64_t b, int64_t* r) { return __builtin_mul_overflow(a, b, r); });
}

int64_t boundedSum(std::initializer_list<int64_t> terms)
{
    return bounded(terms, 0, [](int64_t a, int64_t b, int64_t* r) { return __builtin_add_overflow(a, b, r); });
}

[[noreturn]] void refuse(const std::string& reason)
{
    throw LSEENDError::initializationFailed("Invalid LS-EEND model config: " + reason);
}

} // namespace

int64_t LSEENDMetadata::fftSize() const
{
    int64_t size = 1;
    while (size < winLength)
        size *= 2;
    return size;
}

int64_t LSEENDMetadata::inputMelFrames() const { return (chunkSize - 1) * subsampling + 2 * contextSize + 1; }

int64_t LSEENDMetadata::headDimension() const { return nHeads > 0 ? nUnits / nHeads : 0; }

void LSEENDMetadata::validate() const
{
    const std::pair<const char*, int64_t> positive[] = {{"chunkSize", chunkSize}, {"subsampling", subsampling},
        {"hopLength", hopLength}, {"winLength", winLength}, {"nMels", nMels}, {"nHeads", nHeads},
        {"sampleRate", sampleRate}};
    for (const auto& [name, value] : positive)
        if (value < 1)
            refuse(std::string(name) + " is " + std::to_string(value) + ", below 1");
    const std::pair<const char*, int64_t> nonNegative[] = {{"maxSpeakers", maxSpeakers}, {"maxNspks", maxNspks},
        {"contextSize", contextSize}, {"convDelay", convDelay}, {"nUnits", nUnits}, {"encNLayers", encNLayers},
        {"decNLayers", decNLayers}, {"convKernelSize", convKernelSize}};
    for (const auto& [name, value] : nonNegative)
        if (value < 0)
            refuse(std::string(name) + " is " + std::to_string(value) + ", below 0");
    if (!std::isfinite(frameDurationSeconds) || frameDurationSeconds <= 0)
        refuse("frameDurationSeconds is " + std::to_string(frameDurationSeconds) + ", not a positive duration");
    if (winLength > kMaxElements / 2)
        refuse("winLength " + std::to_string(winLength) + " is too large");

    const int64_t fft = fftSize();
    if (contextSize + 1 < subsampling)
        refuse("contextSize + 1 (" + std::to_string(contextSize + 1) + ") is below subsampling ("
            + std::to_string(subsampling) + ")");
    if (fft / 2 < hopLength)
        refuse("half the FFT size (" + std::to_string(fft / 2) + ") is below hopLength (" + std::to_string(hopLength)
            + ")");

    const int64_t head = headDimension();
    const int64_t melFrames = boundedSum({boundedProduct({chunkSize - 1, subsampling}), boundedProduct({2, contextSize}), 1});
    const int64_t sizes[] = {
        boundedProduct({2, melFrames, nMels}), // two mel windows of queue room
        boundedProduct({2, boundedSum({boundedProduct({hopLength, subsampling, chunkSize}), fft})}),
        boundedSum({boundedProduct({boundedSum({contextSize, boundedProduct({convDelay, subsampling})}), hopLength}), fft}),
        boundedProduct({encNLayers, nHeads, head, head}),
        boundedProduct({decNLayers, maxNspks, nHeads, head, head}),
        boundedProduct({encNLayers, convKernelSize, nUnits}),
        boundedProduct({nUnits, 2, convDelay}),
        boundedProduct({chunkSize, maxSpeakers}),
        boundedSum({convDelay, chunkSize}),
    };
    for (const int64_t size : sizes)
        if (size < 0 || melFrames < 0)
            refuse("its arrays would be too large to allocate");
}

LSEENDMetadata LSEENDMetadata::decode(std::string_view jsonText)
{
    auto metadata = platform::keysFromSnakeCase(platform::parseJson(jsonText)).get<LSEENDMetadata>();
    metadata.validate();
    return metadata;
}

void to_json(platform::Json& json, const LSEENDMetadata& metadata) { kLSEENDMetadataFields.encode(json, metadata); }

void from_json(const platform::Json& json, LSEENDMetadata& metadata)
{
    if (!json.is_object())
        platform::throwUnexpected(json, "an object");
    kLSEENDMetadataFields.decode(json, metadata);
}

} // namespace zerrant
