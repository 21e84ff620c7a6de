#pragma once

#include "Quarlek/Models/ModelVariant.h"

#include <cstdint>
#include <string>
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

} // namespace quarlek::ModelUtilities
