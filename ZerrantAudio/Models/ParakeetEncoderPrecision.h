/*
 * Maps each encoder precision to its raw-value text and to a compiled model's file name.
 */
#pragma once

#include "ZerrantAudio/Support/RawValues.h"

#include <optional>
#include <string_view>

namespace zerrant {

enum class ParakeetEncoderPrecision {
    int8,
    int4
};

constexpr platform::RawValueTable<ParakeetEncoderPrecision, 2> rawValueTable(ParakeetEncoderPrecision)
{
    return {"ParakeetEncoderPrecision", {{
        {ParakeetEncoderPrecision::int8, "int8"},
        {ParakeetEncoderPrecision::int4, "int4"},
    }}};
}

// "EncoderInt4.mlmodelc" for int4, "Encoder.mlmodelc" for int8.
inline std::string_view encoderFileName(ParakeetEncoderPrecision precision)
{
    // Every value but int4 takes the plain name, so a third precision would share int8's file
    // unless it gets its own test here.
    return precision == ParakeetEncoderPrecision::int4 ? "EncoderInt4.mlmodelc" : "Encoder.mlmodelc";
}

} // namespace zerrant
