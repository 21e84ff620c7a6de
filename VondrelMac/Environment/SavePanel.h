#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vondrel {

// Asks the user where to save a file. The program shows a dialog; tests
// answer from a script.
class SavePanel {
public:
    enum class FileType {
        plainText,
        pdf,
        rtf,
        png
    };

    struct Request {
        std::string title;
        std::string proposedName;
        // The one type the file may have.
        FileType fileType;

        bool operator==(const Request&) const = default;
    };

    virtual ~SavePanel() = default;

    // The chosen location; none when the user cancels. Runs modally on the
    // GUI thread.
    virtual std::optional<std::filesystem::path> choose(const Request& request) = 0;
};

} // namespace vondrel
