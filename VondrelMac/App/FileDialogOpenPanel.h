#pragma once

#include "VondrelMac/Environment/OpenPanel.h"

namespace vondrel {

// The desktop's open dialog for one audio file (of every audio type the
// system knows) or a folder, with the request's explanation under the list.
class FileDialogOpenPanel : public OpenPanel {
public:
    std::optional<std::filesystem::path> choose(const Request& request) override;
};

} // namespace vondrel
