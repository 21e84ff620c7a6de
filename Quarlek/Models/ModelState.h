#pragma once

#include "Platform/Values/RawValueTable.h"

#include <string_view>

namespace quarlek {

// Where the engine's models are.
enum class ModelState {
    unloading,
    unloaded,
    loading,
    loaded,
    prewarming,
    prewarmed,
    downloading,
    downloaded
};

namespace ModelStates {
inline constexpr platform::RawValueTable<ModelState, 8> names{"ModelState", {{
                                                                                {ModelState::unloading, "unloading"},
                                                                                {ModelState::unloaded, "unloaded"},
                                                                                {ModelState::loading, "loading"},
                                                                                {ModelState::loaded, "loaded"},
                                                                                {ModelState::prewarming, "prewarming"},
                                                                                {ModelState::prewarmed, "prewarmed"},
                                                                                {ModelState::downloading, "downloading"},
                                                                                {ModelState::downloaded, "downloaded"},
                                                                            }}};
} // namespace ModelStates

inline std::string_view description(ModelState state) { return ModelStates::names.rawValue(state); }

} // namespace quarlek
