/*
 * Builds the constants bundle from one folder, with load() calling the other functions in turn.
 * The configuration comes first because its dimensions set the expected shape of each array and
 * the number of codebooks. Failures are graded: a missing or misshapen array stops the load, an
 * absent constants.json gives defaults, and an unusable text end id becomes 0.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieConstantsLoader.h"

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/NpyReader.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/Json.h"

#include <limits>

namespace zerrant::MagpieConstantsLoader {

const AppLogger& logger()
{
    // Built on the first call and shared afterwards; C++ makes this initialisation thread-safe.
    static const AppLogger instance("MagpieConstantsLoader");
    return instance;
}

std::vector<float> loadShapedArray(const std::filesystem::path& file, const std::string& displayName,
    const std::vector<int64_t>& shape)
{
    if (!std::filesystem::exists(file))
        throw MagpieError::modelFileNotFound(displayName);
    auto array = NpyReader::load(file);
    // The shape is checked before the data is handed on, so callers can index the flat vector by
    // the requested dimensions.
    NpyReader::validateShape(shape, file.filename().string(), array.shape);
    // The data is a member of a local object, so without the move it would be copied.
    return std::move(array.data);
}

MagpieModelConfig loadConfig(const std::filesystem::path& directory)
{
    const auto file = directory / MagpieConstants::Files::constantsJson;
    if (!std::filesystem::exists(file)) {
        logger().warning("constants.json missing; falling back to built-in defaults");
        // Only absence leads here. A file that exists but cannot be parsed throws below, so a
        // damaged configuration is not replaced by defaults.
        return {};
    }
    try {
        return MagpieModelConfig::fromJson(platform::parseJson(platform::readFile(file)));
    } catch (const platform::CancellationError&) {
        // Must come before the general handler, so that a cancellation is not reported as
        // invalidConstants.
        throw;
    } catch (const std::exception& error) {
        throw MagpieError::invalidConstants(std::string("constants.json: ") + error.what());
    }
}

int32_t loadTextEosId(const std::filesystem::path& directory)
{
    const auto file = directory / MagpieConstants::Files::tokenizerMetadata;
    try {
        if (!std::filesystem::exists(file))
            return 0;
        const auto json = platform::parseJson(platform::readFile(file));
        if (!json.is_object())
            return 0;
        // The first key with a usable integer wins; a missing, non-integer or out-of-range value
        // passes on to the next key.
        for (const char* key : {"eos_token_id", "text_eos_id"}) {
            const auto it = json.find(key);
            if (it == json.end() || !it->is_number_integer())
                continue;
            // An id beyond 32 bits names no token: keep looking.
            if (it->is_number_unsigned()) {
                // Compared as unsigned, before any narrowing. A value of 4294967297 cast straight
                // to 32 bits would turn into 1, a plausible but wrong id; here it is skipped.
                const auto value = it->get<uint64_t>();
                if (value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                    return static_cast<int32_t>(value);
                continue;
            }
            const auto value = it->get<int64_t>();
            if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
                return static_cast<int32_t>(value);
        }
    } catch (const platform::CancellationError&) {
        // Cancellation is the one exception let through; the handler below swallows the others and
        // the result is 0.
        throw;
    } catch (const std::exception&) {
    }
    return 0;
}

MagpieConstantsBundle load(const std::filesystem::path& directory)
{
    MagpieConstantsBundle bundle;
    bundle.config = loadConfig(directory);
    const auto& config = bundle.config;
    // The speaker count is the fixed constant, while the codebook count below comes from the
    // configuration.
    for (int64_t i = 0; i < MagpieConstants::numSpeakers; ++i) {
        const auto name = MagpieConstants::Files::speakerEmbedding(i);
        // Pushed in index order, so the position in the vector is the speaker number. A throw here
        // discards the local bundle whole.
        bundle.speakerEmbeddings.push_back(
            loadShapedArray(directory / name, name, {config.speakerContextLength, config.dModel}));
    }
    for (int64_t k = 0; k < config.numCodebooks; ++k) {
        const auto name = MagpieConstants::Files::audioEmbedding(k);
        bundle.audioEmbeddings.push_back(
            loadShapedArray(directory / name, name, {config.numCodesPerCodebook, config.dModel}));
    }
    bundle.textEosId = loadTextEosId(directory);
    logger().info("Loaded Magpie constants: " + std::to_string(bundle.speakerEmbeddings.size()) + " speakers × "
        + std::to_string(config.speakerContextLength) + "×" + std::to_string(config.dModel) + ", "
        + std::to_string(bundle.audioEmbeddings.size()) + " codebooks × " + std::to_string(config.numCodesPerCodebook)
        + "×" + std::to_string(config.dModel) + ", textEosId=" + std::to_string(bundle.textEosId));
    return bundle;
}

} // namespace zerrant::MagpieConstantsLoader
