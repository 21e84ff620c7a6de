#pragma once

#include "Quarlek/Models/ModelVariant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The naming utilities of ModelUtilities (see ModelUtilities.h): which
// variant a pair of model sizes is, where its tokenizer lives, and model
// folder names in display order.
namespace quarlek::ModelUtilities {

// The variant for the decoder's vocabulary size and the encoder's width.
// Widths that name no size give the base model of the language class; an
// unknown vocabulary size logs an error and gives base.
ModelVariant detectVariant(int64_t logitsDim, int64_t encoderOutputDim);

// "openai/whisper-" + the variant's description.
std::string tokenizerRepository(ModelVariant variant);

// The model folder names among model names or repository file paths (each
// reduced to its top folder) that name a known size, once each, ordered by
// size (English-only models with their size), then by text.
std::vector<std::string> formatModelFiles(const std::vector<std::string>& modelFiles);

// The public checkpoint repository of a model name: "openai_whisper-base" →
// "openai/whisper-base", "distil-whisper_distil-large-v3" →
// "distil-whisper/distil-large-v3", the 2024-09-30 large-v3 build →
// "openai/whisper-large-v3-turbo". A size suffix ("_626MB") or "_turbo"
// names a compressed build of the same weights and maps to the same
// checkpoint. Nothing for a name of neither family.
std::optional<std::string> checkpointRepository(std::string_view modelName);

} // namespace quarlek::ModelUtilities
