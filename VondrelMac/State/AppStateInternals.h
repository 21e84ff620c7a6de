#pragma once

// What the AppState*.cpp files share; nothing else includes this file.

#include "Platform/Log/Logger.h"
#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelMac/Environment/AreaSupport.h"

#include <map>
#include <string>
#include <utility>

namespace platform {
class Task;
}

namespace vondrel {
class BackgroundTasks;
}

namespace vondrel::appstate {

using areas::logger;

using areas::assign;
using areas::cancelTask;

inline double seconds(platform::Date date)
{
    return platform::secondsSinceReferenceDate(date);
}

// The notes a prompt gets: the generated notes when there are any (even
// empty ones), else the typed notes.
inline std::string notesForPrompt(const std::map<platform::Uuid, NotesContent>& notes, const platform::Uuid& recordingID)
{
    const auto it = notes.find(recordingID);
    if (it == notes.end())
        return {};
    return it->second.enhanced.value_or(it->second.typed);
}

} // namespace vondrel::appstate
