/*
 * Both methods throw std::logic_error at once, whatever id they are given, and leave the state as
 * it was.
 */
#include "VondrelMac/State/AppState.h"

#include "VondrelMac/State/AppStateInternals.h"

#include <stdexcept>

namespace vondrel {

void AppState::suggestTitle(const platform::Uuid&)
{
    throw std::logic_error("suggestTitle: not yet");
}

void AppState::enhanceNotes(std::optional<platform::Uuid>)
{
    throw std::logic_error("enhanceNotes: not yet");
}

} // namespace vondrel
