#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vondrel {

// Asks the user for an audio file or a folder to import. The program shows
// a dialog; tests answer from a script.
class OpenPanel {
public:
    struct Request {
        std::string title;
        // A line of explanation under the file list.
        std::string message;
        // A folder rather than one audio file.
        bool chooseFolder = false;

        bool operator==(const Request&) const = default;
    };

    virtual ~OpenPanel() = default;

    // The chosen file or folder; none when the user cancels. Runs modally on
    // the GUI thread.
    virtual std::optional<std::filesystem::path> choose(const Request& request) = 0;
};

} // namespace vondrel
