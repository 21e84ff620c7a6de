#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace platform {

namespace whisper_checkpoint {
struct StepCache;
}

// A Whisper model computed from a public checkpoint folder: config.json,
// model.safetensors (float32, float16 or bfloat16), generation_config.json
// (the alignment heads of word timings) and tokenizer.json, with the tensor
// names of the Hub's public repositories. The sizes come from config.json,
// so one class serves tiny to large-v3 and the distilled models.
//
// load() checks everything before anything is kept and throws
// ModelError(invalidModule) naming the file and, for a weight, the tensor: a
// missing file, another architecture, sizes that do not fit, a tokenizer
// whose ids do not fit the vocabulary, a missing or misshapen tensor, an
// unknown data type. float16 weights are widened one tensor at a time and
// the file is unmapped after loading.
// Immutable once loaded; encode and start windows from any thread.
class WhisperCheckpoint {
public:
    struct Config {
        int64_t vocabularySize = 0;
        int64_t width = 0; // d_model
        int64_t encoderLayers = 0;
        int64_t encoderHeads = 0;
        int64_t encoderFfn = 0;
        int64_t decoderLayers = 0;
        int64_t decoderHeads = 0;
        int64_t decoderFfn = 0;
        int64_t melBins = 0;
        int64_t sourcePositions = 0; // encoder frames of one window
        int64_t targetPositions = 0; // decoder positions of one window
        // (decoder layer, head) pairs whose cross-attention gives word timings.
        std::vector<std::pair<int64_t, int64_t>> alignmentHeads;
    };

    // One window's decoding: the cross-attention keys and values of the
    // window's encoder output, computed once. The self-attention cache is the
    // caller's, as the recogniser's decoder inputs keep it.
    class Window {
    public:
        struct Step {
            std::vector<float> logits;    // vocabulary size
            std::vector<float> keys;      // decoder layers × width: this position's, for the cache
            std::vector<float> values;    // the same for the values
            std::vector<float> alignment; // source positions: the alignment heads' mean cross-attention
        };

        ~Window();
        // Runs `token` at `position`, attending to the cache's positions
        // below it and to itself. keyCache and valueCache hold decoder layers
        // × width rows of `cachePositions` each (a position's keys are a
        // column). std::invalid_argument for a token, position or cache out
        // of range.
        Step step(int64_t token, int64_t position, std::span<const float> keyCache, std::span<const float> valueCache,
            int64_t cachePositions) const;
        // The same over a cache of IEEE half-precision bits, as the
        // recogniser keeps it: read in place, only the positions below
        // `position` widened.
        Step step(int64_t token, int64_t position, std::span<const uint16_t> keyCache,
            std::span<const uint16_t> valueCache, int64_t cachePositions) const;

    private:
        friend class WhisperCheckpoint;
        void checkStep(int64_t token, int64_t position, size_t keyCacheSize, size_t valueCacheSize,
            int64_t cachePositions) const;
        Step run(int64_t token, int64_t position, const whisper_checkpoint::StepCache& cache) const;
        struct State;
        explicit Window(std::unique_ptr<State> state);
        std::unique_ptr<State> state_;
    };

    // How the decoder keeps the weights it reads every token: float16 reads
    // half the bytes (its logits stay within about 1e-3 of float32's); a
    // weight beyond float16's range keeps its matrix in float32.
    enum class DecoderPrecision { float32, float16 };

    static std::shared_ptr<const WhisperCheckpoint> load(const std::filesystem::path& folder,
        DecoderPrecision precision = DecoderPrecision::float16);
    ~WhisperCheckpoint();

    const Config& config() const { return config_; }

    // mel: bins × (2 × source positions) features, row by row. Gives width ×
    // source positions (channels first, as the stages hand embeddings on).
    // std::invalid_argument for another size.
    std::vector<float> encode(std::span<const float> mel) const;
    // encoderOutput: width × source positions, as encode() gives it.
    std::unique_ptr<Window> startWindow(std::span<const float> encoderOutput) const;

private:
    struct Weights;

    WhisperCheckpoint(Config config, std::shared_ptr<const Weights> weights);

    Config config_;
    std::shared_ptr<const Weights> weights_;
};

} // namespace platform
