#pragma once

#include "Quarlek/Support/RawValues.h"

#include <optional>
#include <string>
#include <string_view>

namespace quarlek {

// How long audio is split before transcription: not at all, or at silences.
enum class ChunkingStrategy {
    none,
    vad
};

constexpr platform::RawValueTable<ChunkingStrategy, 2> rawValueTable(ChunkingStrategy)
{
    return {"ChunkingStrategy", {{
        {ChunkingStrategy::none, "none"},
        {ChunkingStrategy::vad, "vad"},
    }}};
}

} // namespace quarlek
