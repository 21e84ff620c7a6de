/*
 * Defines the nanocodec precisions and their conversion to and from text. Both directions read the
 * one rawValues table, so the two spellings cannot drift apart.
 */
#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace zerrant {

// Which compiled nanocodec decoder the model store tries first.
enum class MagpieNanocodecPrecision {
    // Loaded for the CPU and neural engine unless the store is set to cpuOnly; the other two are
    // loaded for the CPU alone.
    fp16,
    fp32,
    fp32Pal
};

namespace MagpieNanocodecPrecisions {
// The size 3 has to match the enumerators: a new precision needs an entry here, a case in
// nanocodecDecoderFile() and a place in the store's candidate order.
inline constexpr platform::RawValueTable<MagpieNanocodecPrecision, 3> rawValues{"MagpieNanocodecPrecision", {{
                                                                                                               {MagpieNanocodecPrecision::fp16, "fp16"},
                                                                                                               {MagpieNanocodecPrecision::fp32, "fp32"},
                                                                                                               {MagpieNanocodecPrecision::fp32Pal, "fp32Pal"},
                                                                                                           }}};
} // namespace MagpieNanocodecPrecisions

inline constexpr std::string_view rawValue(MagpieNanocodecPrecision precision)
{
    return MagpieNanocodecPrecisions::rawValues.rawValue(precision);
}
// The result is optional because the text may name no precision, so callers must handle nullopt.
inline constexpr std::optional<MagpieNanocodecPrecision> magpieNanocodecPrecisionFromRawValue(std::string_view raw)
{
    return MagpieNanocodecPrecisions::rawValues.fromRawValue(raw);
}
// The decoder folder a precision selects first.
std::string_view nanocodecDecoderFile(MagpieNanocodecPrecision precision);

} // namespace zerrant
