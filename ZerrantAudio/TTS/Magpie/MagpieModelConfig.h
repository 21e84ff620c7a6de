#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieConstants.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"

#include "Platform/Values/JsonFwd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zerrant {

// The model dimensions from constants.json; a key that is absent, null or
// not a number of its field's type keeps its default.
struct MagpieModelConfig {
    int64_t dModel = MagpieConstants::dModel;
    int64_t numDecoderLayers = MagpieConstants::numDecoderLayers;
    int64_t numHeads = MagpieConstants::numHeads;
    int64_t headDim = MagpieConstants::headDim;
    int64_t numCodebooks = MagpieConstants::numCodebooks;
    int64_t numCodesPerCodebook = MagpieConstants::numCodesPerCodebook;
    int64_t maxCacheLength = MagpieConstants::maxCacheLength;
    int64_t maxTextLength = MagpieConstants::maxTextLength;
    int32_t audioBosId = MagpieConstants::audioBosId;
    int32_t audioEosId = MagpieConstants::audioEosId;
    int64_t speakerContextLength = MagpieConstants::speakerContextLength;

    // Throws JsonError when the document is not an object.
    static MagpieModelConfig fromJson(const platform::Json& json);

    // Throws invalidConstants saying why the synthesizer cannot run with
    // these dimensions ("num_codebooks=0 (must be 1 to 10)").
    void validate() const;
    // The sizes as constants.json names them, for logs: "d_model=768
    // num_decoder_layers=12 ... max_cache_length=512".
    std::string describe() const;

    friend bool operator==(const MagpieModelConfig&, const MagpieModelConfig&) = default;
};

} // namespace zerrant
