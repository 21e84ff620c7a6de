#pragma once

#include "VondrelMac/Environment/OpenPanel.h"

namespace vondrel {

// The desktop's open dialog for audio files (of every audio type the system
// knows: one, or several at once) or a folder, with the request's
// explanation under the list.
class FileDialogOpenPanel : public OpenPanel {
public:
    std::vector<std::filesystem::path> chooseAll(const Request& request) override;
};

} // namespace vondrel
