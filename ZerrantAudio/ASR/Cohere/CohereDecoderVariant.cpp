/*
 * Maps a decoder variant to the file name of its compiled model and to the self-attention mask
 * shape its decoding loop must feed.
 */
#include "ZerrantAudio/ASR/Cohere/CohereDecoderVariant.h"

namespace zerrant {

std::string_view compiledFileName(CohereDecoderVariant variant)
{
    return variant == CohereDecoderVariant::v2 ? "cohere_decoder_cache_external_v2.mlmodelc"
                                               : "cohere_decoder_cache_external.mlmodelc";
}

bool usesStaticSelfMask(CohereDecoderVariant variant) { return variant == CohereDecoderVariant::v2; }

} // namespace zerrant
