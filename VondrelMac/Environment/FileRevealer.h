#pragma once

#include <filesystem>

namespace vondrel {

// Shows a file in the desktop's file manager. The program asks the file
// manager over the session bus; tests record what was asked.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;

    // Returns at once; the file manager opens when it answers. Runs on the
    // GUI thread.
    virtual void reveal(const std::filesystem::path& file) = 0;
};

} // namespace vondrel
