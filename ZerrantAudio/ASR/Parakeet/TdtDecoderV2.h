#pragma once

#include "ZerrantAudio/ASR/ASRConfig.h"
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderV3.h"

namespace zerrant {

// The settings of version 2 models: those given with the blank id of their
// vocabulary. The decoding itself is TdtDecoderV3's, built from `config`.
struct TdtDecoderV2 {
    ASRConfig config;

    explicit TdtDecoderV2(const ASRConfig& given)
        : config(given)
    {
        config.tdtConfig.blankId = static_cast<int>(TdtDecoderV3::version2BlankId);
    }

    TdtDecoderV3 decoder() const { return TdtDecoderV3(config); }
};

} // namespace zerrant
