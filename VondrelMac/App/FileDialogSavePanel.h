#pragma once

#include "VondrelMac/Environment/SavePanel.h"

namespace vondrel {

// The desktop's save dialog, folder creation allowed.
class FileDialogSavePanel : public SavePanel {
public:
    std::optional<std::filesystem::path> choose(const Request& request) override;
};

} // namespace vondrel
