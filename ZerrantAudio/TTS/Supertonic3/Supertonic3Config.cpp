#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Config.h"

#include "Platform/Values/Json.h"

#include <string>

namespace zerrant {

namespace {

int64_t supertonicBoundedConfigValue(const platform::Json& group, const char* key, int64_t maximum)
{
    const auto value = platform::requiredValue<int64_t>(group, key);
    if (value < 1 || value > maximum)
        throw platform::JsonError("\"" + std::string(key) + "\" must be from 1 to " + std::to_string(maximum) + ", not "
            + std::to_string(value) + ".");
    return value;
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
    config.ae.sampleRate = supertonicBoundedConfigValue(ae, "sample_rate", maximumSampleRate);
    config.ae.baseChunkSize = supertonicBoundedConfigValue(ae, "base_chunk_size", maximumSize);
    config.ttl.chunkCompressFactor = supertonicBoundedConfigValue(ttl, "chunk_compress_factor", maximumSize);
    config.ttl.latentDim = supertonicBoundedConfigValue(ttl, "latent_dim", maximumSize);
    return config;
}

std::string Supertonic3Config::encode() const
{
    platform::Json document = platform::Json::object();
    document["ae"] = {{"sample_rate", ae.sampleRate}, {"base_chunk_size", ae.baseChunkSize}};
    document["ttl"] = {{"chunk_compress_factor", ttl.chunkCompressFactor}, {"latent_dim", ttl.latentDim}};
    return platform::writeJson(document);
}

} // namespace zerrant
