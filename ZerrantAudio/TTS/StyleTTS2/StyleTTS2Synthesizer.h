#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class CompiledModel;
class DictionaryFeatureProvider;
class MultiArray;
} // namespace platform

namespace zerrant {

class StyleTTS2ModelStore;
class StyleTTS2NoiseSource;

// Symbol ids and a reference spectrogram to mono samples at 24000 Hz through
// the voice's eight models. Keeps only its store and logger: requests run
// side by side, each reading every model from the store when its stage
// starts, so a store unloaded meanwhile ends the request with
// notInitialized at its next stage. Sizes a model gives that the next stage
// cannot take are refused with invalidTensorShape before anything is read.
class StyleTTS2Synthesizer {
public:
    // The harmonic source's own random draws, when its model declares this
    // input: [1, K, P × F] for a declared (default) shape [1, K, P], K rows of
    // P draws per frame ([1, 1, 300 × F] when the shape says nothing),
    // filled from the request's noise stream after the diffusion noise, so
    // equal seeds give equal audio.
    static constexpr const char* sourceNoiseInput = "source_noise";

    explicit StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store);

    // tokenIds: at least one; referenceMel: 80 × referenceFrames values,
    // band-major; seed 0 is the noise source's default seed. Throws
    // StyleTTS2Error.
    std::vector<float> synthesize(std::span<const int32_t> tokenIds, std::span<const float> referenceMel,
        int64_t referenceFrames, uint64_t seed, float alpha, float beta) const;

    struct BertOutput {
        std::vector<float> bertDur; // [1, T, C_b]
        int64_t hidden = 0;         // C_b
        std::vector<float> dEn;     // C_e × n
        int64_t dEnChannels = 0;    // C_e
    };
    struct DurationOutput {
        std::vector<float> d; // n × C_d
        int64_t channels = 0; // C_d
        std::vector<int64_t> durations;
    };
    struct SourceOutput {
        std::vector<float> f0;
        std::vector<float> noise;
        std::vector<float> harmonic;
    };

    // t_en, C_t × n; returns the values and C_t.
    std::pair<std::vector<float>, int64_t> runTextEncoder(std::span<const int32_t> tokenIds) const;
    BertOutput runBert(std::span<const int32_t> tokenIds, int64_t tokenAxis) const;
    std::vector<float> runRefEncoder(std::span<const float> mel, int64_t frames) const;
    std::vector<float> runDiffusionSampler(const BertOutput& bert, int64_t tokenAxis, std::span<const float> features,
        StyleTTS2NoiseSource& noise, int64_t count) const;
    DurationOutput runDurationPredictor(const BertOutput& bert, int64_t count, std::span<const float> style) const;
    SourceOutput runF0nHarSource(std::span<const float> en, int64_t channels, int64_t frames, std::span<const float> style,
        StyleTTS2NoiseSource& noise) const;
    std::vector<float> runDecoderPre(std::span<const float> asr, int64_t channels, int64_t frames, const SourceOutput& source,
        std::span<const float> ref) const;
    std::vector<float> runDecoderUpsample(std::span<const float> xPre, int64_t frames, std::span<const float> ref,
        std::span<const float> harmonic) const;

    // One prediction; the runtime's failure becomes inferenceFailed(stage).
    static platform::DictionaryFeatureProvider predict(const platform::CompiledModel& model,
        const platform::DictionaryFeatureProvider& features, const std::string& stage);

private:
    AppLogger logger_;
    std::shared_ptr<StyleTTS2ModelStore> store_;
};

} // namespace zerrant
