#pragma once

#include "VondrelMac/LocalModels/ModelRating.h"

namespace vondrel {

// How well a model does each job, and how fast it is.
struct ModelCapabilities {
    ModelRating summarization = ModelRating::good;
    ModelRating emailDrafting = ModelRating::good;
    ModelRating actionItems = ModelRating::good;
    ModelRating generalChat = ModelRating::good;
    ModelRating reasoning = ModelRating::good;
    ModelRating multilingual = ModelRating::good;
    ModelRating speed = ModelRating::good;

    bool operator==(const ModelCapabilities&) const = default;
};

} // namespace vondrel
