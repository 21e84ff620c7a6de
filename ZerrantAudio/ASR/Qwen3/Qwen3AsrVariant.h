#pragma once

#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Values/RawValueTable.h"

namespace zerrant {

// The two weight precisions of the Qwen3-ASR models.
enum class Qwen3AsrVariant {
    f32,
    int8,
};

constexpr platform::RawValueTable<Qwen3AsrVariant, 2> rawValueTable(Qwen3AsrVariant)
{
    return {"Qwen3AsrVariant", {{
                                   {Qwen3AsrVariant::f32, "f32"},
                                   {Qwen3AsrVariant::int8, "int8"},
                               }}};
}

using platform::allCases;
using platform::fromRawValue;
using platform::rawValue;

// Repo::qwen3Asr for f32, Repo::qwen3AsrInt8 for int8.
constexpr Repo repo(Qwen3AsrVariant variant)
{
    return variant == Qwen3AsrVariant::int8 ? Repo::qwen3AsrInt8 : Repo::qwen3Asr;
}

} // namespace zerrant
