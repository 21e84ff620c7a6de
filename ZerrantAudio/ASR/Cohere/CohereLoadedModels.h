#pragma once

#include "ZerrantAudio/ASR/Cohere/CohereDecoderVariant.h"
#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"

#include "Platform/ML/CompiledModel.h"

namespace zerrant {

// What CoherePipeline::loadModels loaded; copies share the models.
struct CohereLoadedModels {
    platform::CompiledModel encoder;
    platform::CompiledModel decoder;
    // Token id → piece.
    AsrVocabulary vocabulary;
    CohereDecoderVariant decoderVariant = CohereDecoderVariant::v2;
};

} // namespace zerrant
