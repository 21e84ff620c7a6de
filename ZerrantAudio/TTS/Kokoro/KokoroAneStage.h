/*
 * Defines the stages of the synthesis chain and ties each to two strings: a raw value held in a
 * constexpr table, which the synthesizer puts in its errors, and a model file name.
 */
#pragma once

#include "ZerrantAudio/Support/RawValues.h"

#include <string_view>

namespace zerrant {

// The seven model stages, in the order they load and run.
enum class KokoroAneStage {
    albert,
    postAlbert,
    alignment,
    prosody,
    noise,
    vocoder,
    tail
};

// The unnamed argument only selects this overload by its type. A new stage needs a row here and a
// larger table size.
constexpr platform::RawValueTable<KokoroAneStage, 7> rawValueTable(KokoroAneStage)
{
    return {"KokoroAneStage", {{
                                  {KokoroAneStage::albert, "albert"},
                                  {KokoroAneStage::postAlbert, "postAlbert"},
                                  {KokoroAneStage::alignment, "alignment"},
                                  {KokoroAneStage::prosody, "prosody"},
                                  {KokoroAneStage::noise, "noise"},
                                  {KokoroAneStage::vocoder, "vocoder"},
                                  {KokoroAneStage::tail, "tail"},
                              }}};
}

// "KokoroAlbert.mlmodelc" ... "KokoroTail.mlmodelc"
std::string_view modelFileName(KokoroAneStage stage);

} // namespace zerrant
