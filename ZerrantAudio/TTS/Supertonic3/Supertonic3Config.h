#pragma once

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Constants.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zerrant {

// The model configuration of tts.json: the waveform side ("ae") and the
// latent side ("ttl"). Unknown keys are ignored.
struct Supertonic3Config {
    struct AEConfig {
        int64_t sampleRate = Supertonic3Constants::sampleRate;
        int64_t baseChunkSize = Supertonic3Constants::baseChunkSize;
        friend bool operator==(const AEConfig&, const AEConfig&) = default;
    };
    struct TTLConfig {
        int64_t chunkCompressFactor = Supertonic3Constants::chunkCompressFactor;
        int64_t latentDim = Supertonic3Constants::latentDim;
        friend bool operator==(const TTLConfig&, const TTLConfig&) = default;
    };

    AEConfig ae;
    TTLConfig ttl;

    // Bounds a file's values must keep: beyond them the latent sizes divide
    // by zero or allocate without limit.
    static constexpr int64_t maximumSampleRate = 384000;
    static constexpr int64_t maximumSize = 65536;

    // The compile-time defaults: 44100, 512, 6, 24.
    static Supertonic3Config defaults() { return {}; }

    // All or nothing: the four integers must be present, whole and pass
    // validate(). Throws platform::JsonError (its text says what is wrong)
    // otherwise.
    static Supertonic3Config decode(std::string_view json);
    // The same four keys in the same two groups.
    std::string encode() const;

    // Throws configLoadFailed naming the first value, in file order, that is
    // below 1 or beyond its bound above ("\"latent_dim\" must be from 1 to
    // 65536, not 0.") when the latent sizes cannot be made from them.
    void validate() const;
    // "sample_rate=44100 base_chunk_size=512 chunk_compress_factor=6 latent_dim=24"
    std::string describe() const;

    friend bool operator==(const Supertonic3Config&, const Supertonic3Config&) = default;
};

} // namespace zerrant
