#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace zerrant {

enum class ParakeetEncoderPrecision {
    int8,
    int4
};

namespace ParakeetEncoderPrecisions {
inline constexpr platform::RawValueTable<ParakeetEncoderPrecision, 2> rawValues{"ParakeetEncoderPrecision", {{
                                                                                                                {ParakeetEncoderPrecision::int8, "int8"},
                                                                                                                {ParakeetEncoderPrecision::int4, "int4"},
                                                                                                            }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace ParakeetEncoderPrecisions

inline std::string_view rawValue(ParakeetEncoderPrecision precision)
{
    return ParakeetEncoderPrecisions::rawValues.rawValue(precision);
}
inline std::optional<ParakeetEncoderPrecision> parakeetEncoderPrecisionFromRawValue(std::string_view raw)
{
    return ParakeetEncoderPrecisions::rawValues.fromRawValue(raw);
}
// "EncoderInt4.mlmodelc" for int4, "Encoder.mlmodelc" for int8.
inline std::string_view encoderFileName(ParakeetEncoderPrecision precision)
{
    return precision == ParakeetEncoderPrecision::int4 ? "EncoderInt4.mlmodelc" : "Encoder.mlmodelc";
}

} // namespace zerrant
