#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string>
#include <string_view>

namespace quarlek {

// How long audio is split before transcription: not at all, or at silences.
enum class ChunkingStrategy {
    none,
    vad
};

namespace ChunkingStrategies {
inline constexpr platform::RawValueTable<ChunkingStrategy, 2> rawValues{"ChunkingStrategy", {{
                                                                                                {ChunkingStrategy::none, "none"},
                                                                                                {ChunkingStrategy::vad, "vad"},
                                                                                            }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace ChunkingStrategies

inline std::string_view rawValue(ChunkingStrategy strategy) { return ChunkingStrategies::rawValues.rawValue(strategy); }
// Case-sensitive: "VAD" gives nothing.
inline std::optional<ChunkingStrategy> chunkingStrategyFromRawValue(std::string_view raw)
{
    return ChunkingStrategies::rawValues.fromRawValue(raw);
}

inline void to_json(platform::Json& json, ChunkingStrategy strategy) { json = std::string(rawValue(strategy)); }
inline void from_json(const platform::Json& json, ChunkingStrategy& strategy)
{
    strategy = ChunkingStrategies::rawValues.decode(json);
}

} // namespace quarlek
