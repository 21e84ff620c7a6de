#pragma once

#include "ZerrantAudio/Support/RawValues.h"

#include <string_view>

namespace zerrant {

// The two builds of the cache-external Cohere decoder; they differ only in
// the self-attention mask.
enum class CohereDecoderVariant {
    v2,
    v1
};

constexpr platform::RawValueTable<CohereDecoderVariant, 2> rawValueTable(CohereDecoderVariant)
{
    return {"CoherePipeline.DecoderVariant", {{
        {CohereDecoderVariant::v2, "v2"},
        {CohereDecoderVariant::v1, "v1"},
    }}};
}

std::string_view compiledFileName(CohereDecoderVariant variant);
// v2 takes a mask over all cache positions; v1 one entry per position so far.
bool usesStaticSelfMask(CohereDecoderVariant variant);

} // namespace zerrant
