/*
 * Lists the states of the engine's models, pairs each with a display text and tells which of them
 * are transitional. The table of texts is also the source of allCases, so the enum, the table with
 * its count of 8 and isBusy have to be changed together.
 */
#pragma once

#include "Platform/Values/RawValueTable.h"

#include <string_view>

namespace quarlek {

// Where the engine's models are.
enum class ModelState {
    // Each transitional state is directly followed by the one it leads to.
    unloading,
    unloaded,
    loading,
    loaded,
    // Shown as "Specializing", so the display text cannot be derived from the enumerator's name.
    prewarming,
    prewarmed,
    downloading,
    downloaded
};

namespace ModelStates {
// Prewarming specialises the models for this machine, hence its words.
inline constexpr platform::RawValueTable<ModelState, 8> descriptions{"ModelState", {{
                                                                                       {ModelState::unloading, "Unloading"},
                                                                                       {ModelState::unloaded, "Unloaded"},
                                                                                       {ModelState::loading, "Loading"},
                                                                                       {ModelState::loaded, "Loaded"},
                                                                                       {ModelState::prewarming, "Specializing"},
                                                                                       {ModelState::prewarmed, "Specialized"},
                                                                                       {ModelState::downloading, "Downloading"},
                                                                                       {ModelState::downloaded, "Downloaded"},
                                                                                   }}};
// Taken from the table, so it follows the table's rows and not the enum itself.
inline constexpr auto allCases = descriptions.allCases();
} // namespace ModelStates

inline std::string_view description(ModelState state) { return ModelStates::descriptions.rawValue(state); }

// A state on the way to another.
constexpr bool isBusy(ModelState state)
{
    // A new state counts as settled until it is named here.
    return state == ModelState::unloading || state == ModelState::loading || state == ModelState::prewarming
        || state == ModelState::downloading;
}

} // namespace quarlek
