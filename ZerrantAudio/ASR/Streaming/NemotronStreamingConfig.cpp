/*
 * Fills the model numbers from a JSON file over their defaults and refuses values that tensors
 * could not be built from. The constructor parses the file, lets the two readers overwrite a field
 * when its key holds a usable value, and calls validate() last, so a config read from a file has
 * passed the checks. One that is default-constructed or edited afterwards is unchecked until
 * validate() is called again.
 */
#include "ZerrantAudio/ASR/Streaming/NemotronStreamingConfig.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/Json.h"

#include <limits>
#include <string>
#include <utility>

namespace zerrant {

namespace {

// The value when it is a whole number of 64 bits; strings, fractions and
// other types leave the default.
void readInteger(const platform::Json& object, const char* key, int64_t& field)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return;
    try {
        field = platform::integerValue<int64_t>(*found);
    } catch (const platform::CancellationError&) {
        // A cancellation has to reach the caller; the handler below is meant for numbers that do
        // not convert.
        throw;
    } catch (const std::exception&) {
    }
}

void readShape(const platform::Json& object, const char* key, std::vector<int64_t>& field)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return;
    // Collected aside so that one bad extent keeps the whole default: [1, 24, "x"] changes
    // nothing. An empty array does replace the default, and validate() then refuses it.
    std::vector<int64_t> shape;
    try {
        for (const auto& extent : *found) {
            if (!extent.is_number())
                return;
            shape.push_back(platform::integerValue<int64_t>(extent));
        }
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return;
    }
    field = std::move(shape);
}

// Every extent at least 1 and the element count within what an index can reach.
bool isAllocatableShape(const std::vector<int64_t>& shape)
{
    if (shape.empty())
        return false;
    int64_t count = 1;
    for (const auto extent : shape) {
        // Divides instead of multiplying, so the check itself cannot overflow, and tests the
        // extent first, so it never divides by zero. The division by 8 keeps a factor of eight in
        // hand. {1, 24, 70, 1024} passes with a count of 1720320.
        if (extent < 1 || count > std::numeric_limits<int64_t>::max() / 8 / extent)
            return false;
        count *= extent;
    }
    return true;
}

} // namespace

NemotronStreamingConfig::NemotronStreamingConfig(const std::filesystem::path& metadataURL)
{
    const auto json = platform::parseJson(platform::readFile(metadataURL));
    if (!json.is_object())
        throw ASRError::processingFailed("Invalid metadata.json format");
    readInteger(json, "sample_rate", sampleRate);
    readInteger(json, "mel_features", melFeatures);
    readInteger(json, "chunk_mel_frames", chunkMelFrames);
    readInteger(json, "chunk_ms", chunkMs);
    readInteger(json, "pre_encode_cache", preEncodeCache);
    readInteger(json, "total_mel_frames", totalMelFrames);
    readInteger(json, "vocab_size", vocabSize);
    readInteger(json, "blank_idx", blankIdx);
    readInteger(json, "encoder_dim", encoderDim);
    readInteger(json, "decoder_hidden", decoderHidden);
    readInteger(json, "decoder_layers", decoderLayers);
    readShape(json, "cache_channel_shape", cacheChannelShape);
    readShape(json, "cache_time_shape", cacheTimeShape);
    validate();
}

void NemotronStreamingConfig::validate() const
{
    // Checked before any tensor is made: a zero chunk would never advance and
    // a pre-encode cache beyond the total would copy out of bounds.
    constexpr int64_t maxExtent = int64_t{1} << 31;
    // The order of the rows decides which key is named when several values are bad. The blank id
    // is held to 32 bits because the stream state keeps its last token as an int32_t, and the
    // bound on the chunk frames also keeps chunkSamples() from overflowing.
    const std::pair<bool, const char*> checks[] = {
        {chunkMelFrames >= 1 && chunkMelFrames < maxExtent, "chunk_mel_frames"},
        {totalMelFrames >= 1 && totalMelFrames < maxExtent, "total_mel_frames"},
        {melFeatures >= 1 && melFeatures < maxExtent, "mel_features"},
        {decoderLayers >= 1 && decoderLayers < maxExtent, "decoder_layers"},
        {decoderHidden >= 1 && decoderHidden < maxExtent, "decoder_hidden"},
        {preEncodeCache >= 0 && preEncodeCache <= totalMelFrames, "pre_encode_cache"},
        {blankIdx >= std::numeric_limits<int32_t>::min() && blankIdx <= std::numeric_limits<int32_t>::max(), "blank_idx"},
        {isAllocatableShape(cacheChannelShape), "cache_channel_shape"},
        {isAllocatableShape(cacheTimeShape), "cache_time_shape"},
    };
    for (const auto& [valid, key] : checks)
        if (!valid)
            throw ASRError::processingFailed(std::string("Invalid metadata.json value: ") + key);
}

std::string NemotronStreamingConfig::describe() const
{
    return std::to_string(chunkMs) + "ms chunks, " + std::to_string(chunkMelFrames) + " mel frames";
}

} // namespace zerrant
