#pragma once

#include "ZerrantAudio/Diarizer/Streaming/LSEENDMetadata.h"

#include "Platform/ML/MultiArray.h"

#include <array>
#include <string_view>

namespace zerrant {

// The recurrent caches of an LS-EEND stream: six aligned float32 arrays that
// every model call reads and rewrites. Move-only: a second owner of the same
// arrays would see the stream advance under it, so duplicates are explicit
// (copy()).
class LSEENDState {
public:
    static constexpr size_t arrayCount = 6;
    // The model's input names, in field order; each output is the name + "_new".
    static constexpr std::array<std::string_view, arrayCount> inputNames{"enc_kv", "enc_scale", "enc_conv_cache",
        "cnn_window", "dec_kv", "dec_scale"};
    static constexpr std::array<std::string_view, arrayCount> outputNames{"enc_kv_new", "enc_scale_new",
        "enc_conv_cache_new", "cnn_window_new", "dec_kv_new", "dec_scale_new"};

    // Zeroed arrays shaped by the metadata (checked first: LSEENDError).
    // Allocation failures throw the aligned allocator's error.
    explicit LSEENDState(const LSEENDMetadata& metadata);

    LSEENDState(LSEENDState&&) noexcept = default;
    LSEENDState& operator=(LSEENDState&&) noexcept = default;
    LSEENDState(const LSEENDState&) = delete;
    LSEENDState& operator=(const LSEENDState&) = delete;

    // New arrays of the same shapes holding the same values.
    LSEENDState copy() const;
    // Another state's values into these arrays (same shapes).
    void copyContents(const LSEENDState& other);
    void reset();

    platform::MultiArray encRetKv;     // [encNLayers, 1, nHeads, headDim, headDim]
    platform::MultiArray encRetScale;  // [encNLayers, 1]
    platform::MultiArray encConvCache; // [encNLayers, 1, convKernelSize, nUnits]
    platform::MultiArray cnnWindow;    // [1, nUnits, 2 × convDelay]
    platform::MultiArray decRetKv;     // [decNLayers, maxNspks, nHeads, headDim, headDim]
    platform::MultiArray decRetScale;  // [decNLayers, 1]

    // The six arrays in field order (handles sharing the storage).
    std::array<platform::MultiArray, arrayCount> arrays() const;

private:
    LSEENDState() = default;
    std::array<platform::MultiArray*, arrayCount> fields();
};

} // namespace zerrant
