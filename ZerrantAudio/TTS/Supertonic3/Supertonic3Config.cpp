/*
 * Reads, writes and checks the four model numbers. One ordered table of key, value and bound feeds
 * validate() and describe(), while decode() and encode() name the keys themselves, so a new
 * setting has to be added in all three places. decode() ends in validate(); encode() does not
 * check, so it can write a text that decode() refuses.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Config.h"

#include "Platform/Values/Json.h"

#include <array>
#include <string>
#include <tuple>

namespace zerrant {

namespace {

// The four values in file order with their keys and bounds.
auto supertonicConfigValues(const Supertonic3Config& config)
{
    // The rows must share one tuple type, or std::array cannot deduce its element. The values are
    // copied, not bound to config.
    return std::array{std::tuple{"sample_rate", config.ae.sampleRate, Supertonic3Config::maximumSampleRate},
        std::tuple{"base_chunk_size", config.ae.baseChunkSize, Supertonic3Config::maximumSize},
        std::tuple{"chunk_compress_factor", config.ttl.chunkCompressFactor, Supertonic3Config::maximumSize},
        std::tuple{"latent_dim", config.ttl.latentDim, Supertonic3Config::maximumSize}};
}

} // namespace

Supertonic3Config Supertonic3Config::decode(std::string_view json)
{
    const auto document = platform::parseJson(json);
    if (!document.is_object())
        throw platform::JsonError("Expected an object.");
    const auto ae = platform::requiredValue<platform::Json>(document, "ae");
    const auto ttl = platform::requiredValue<platform::Json>(document, "ttl");
    Supertonic3Config config;
    config.ae.sampleRate = platform::requiredValue<int64_t>(ae, "sample_rate");
    config.ae.baseChunkSize = platform::requiredValue<int64_t>(ae, "base_chunk_size");
    config.ttl.chunkCompressFactor = platform::requiredValue<int64_t>(ttl, "chunk_compress_factor");
    config.ttl.latentDim = platform::requiredValue<int64_t>(ttl, "latent_dim");
    // Turned into the JsonError that decode() promises; subject() is the bare sentence, without
    // the prefix that what() carries.
    try {
        config.validate();
    } catch (const Supertonic3Error& fault) {
        throw platform::JsonError(fault.subject());
    }
    return config;
}

std::string Supertonic3Config::encode() const
{
    platform::Json document = platform::Json::object();
    document["ae"] = {{"sample_rate", ae.sampleRate}, {"base_chunk_size", ae.baseChunkSize}};
    document["ttl"] = {{"chunk_compress_factor", ttl.chunkCompressFactor}, {"latent_dim", ttl.latentDim}};
    return platform::writeJson(document);
}

void Supertonic3Config::validate() const
{
    // Both ends are allowed: a latent_dim of 1 or 65536 passes, 0 or 65537 throws, and the values
    // after the first bad one are not looked at.
    for (const auto& [key, value, maximum] : supertonicConfigValues(*this))
        if (value < 1 || value > maximum)
            throw Supertonic3Error::configLoadFailed("\"" + std::string(key) + "\" must be from 1 to "
                + std::to_string(maximum) + ", not " + std::to_string(value) + ".");
}

std::string Supertonic3Config::describe() const
{
    std::string text;
    for (const auto& [key, value, maximum] : supertonicConfigValues(*this))
        text += (text.empty() ? "" : " ") + std::string(key) + "=" + std::to_string(value);
    return text;
}

} // namespace zerrant
