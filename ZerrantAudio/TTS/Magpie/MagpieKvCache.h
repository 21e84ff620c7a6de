#pragma once

#include "Platform/ML/MultiArray.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DictionaryFeatureProvider;
class FeatureProvider;
} // namespace platform

namespace zerrant {

// The decoder's per-layer float16 key cache, value cache and position between
// predictions, with back twins the decoder step may write into (output
// backings). Belongs to one synthesis run; not synchronised.
class MagpieKvCache {
public:
    static constexpr size_t maxLayers = 12;
    static const std::array<std::string_view, maxLayers> decoderStepKeyOutputNames;
    static const std::array<std::string_view, maxLayers> decoderStepValueOutputNames;
    static const std::array<std::string_view, maxLayers> decoderStepPositionOutputNames;
    static const std::array<std::string_view, maxLayers> prefillOutputNames;

    // Zeroed arrays; more than 12 layers is std::invalid_argument (the
    // output-name tables end there).
    MagpieKvCache(int64_t numLayers, int64_t maxCacheLength, int64_t numHeads, int64_t headDim);

    static void zeroFill(platform::MultiArray& array);

    void addInputs(platform::DictionaryFeatureProvider& inputs) const;
    void addOutputBackings(std::map<std::string, platform::MultiArray>& backings) const;
    void swapBackings();
    // Adopts a decoder_step prediction's cache and position outputs; throws
    // MagpieError::inferenceFailed("decoder_step", …) at the first missing one.
    void update(const platform::FeatureProvider& outputs);
    // Copies a decoder_prefill prediction's key and value halves in and sets
    // every position; throws MagpieError::inferenceFailed("decoder_prefill", …).
    void loadPrefill(const platform::FeatureProvider& outputs, int64_t position);

    // Layer 0's position, truncated; 0 without layers.
    int64_t currentPosition() const;
    // Whether layer 0's position is at or past the cache's end, or not finite.
    bool isFull() const;

    bool useOutputBackings = true;
    std::vector<platform::MultiArray> cachesK;
    std::vector<platform::MultiArray> cachesV;
    std::vector<platform::MultiArray> positions;
    std::vector<platform::MultiArray> cachesKBack;
    std::vector<platform::MultiArray> cachesVBack;
    std::vector<platform::MultiArray> positionsBack;

    int64_t numLayers() const { return numLayers_; }
    int64_t maxCacheLength() const { return maxCacheLength_; }
    int64_t numHeads() const { return numHeads_; }
    int64_t headDim() const { return headDim_; }

private:
    int64_t numLayers_;
    int64_t maxCacheLength_;
    int64_t numHeads_;
    int64_t headDim_;
};

} // namespace zerrant
