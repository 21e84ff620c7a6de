#pragma once

#include "VondrelMac/ContentView/SidebarFilter.h"

#include <string_view>

namespace vondrel {

class LibraryArea;
struct RecordingDisplay;

// Whether the recordings list shows `recording` under `filter`. `value` is
// the folder's id for a folder filter and the person's name for a person
// filter; the other filters ignore it. Phone calls show only under all,
// folder and person.
bool admits(const RecordingDisplay& recording, SidebarFilter filter, std::string_view value, const LibraryArea& library);

} // namespace vondrel
