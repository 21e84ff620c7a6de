#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// Asks the user for audio files or a folder to import. The program shows a
// dialog; tests answer from a script.
class OpenPanel {
public:
    struct Request {
        std::string title;
        // A line of explanation under the file list.
        std::string message;
        // A folder rather than audio files.
        bool chooseFolder = false;
        // Any number of audio files rather than one.
        bool severalFiles = false;

        bool operator==(const Request&) const = default;
    };

    virtual ~OpenPanel() = default;

    // The chosen files or folder, in the order the dialog gives them; none
    // when the user cancels. Runs modally on the GUI thread.
    virtual std::vector<std::filesystem::path> chooseAll(const Request& request) = 0;

    // The one file or folder chosen; none when the user cancels.
    std::optional<std::filesystem::path> choose(const Request& request)
    {
        const auto chosen = chooseAll(request);
        return chosen.empty() ? std::nullopt : std::optional(chosen.front());
    }
};

} // namespace vondrel
