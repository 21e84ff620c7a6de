#pragma once

namespace vondrel {

// Which sheets are open.
struct SheetVisibility {
    bool showModelHub = false;
    bool showNetworkActivity = false;
    bool showMCPConfig = false;
    bool showSettings = false;
    bool showSpeakerManager = false;
    bool showRecipeSheet = false;
};

} // namespace vondrel
