#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vondrel {

// The program's iCloud Drive container and three folders inside it, each
// made on demand. On this system the container is the configured cloud
// folder (CloudFolder). Immutable; may be shared across threads.
class iCloudDriveStore {
public:
    class StoreError : public std::runtime_error {
    public:
        enum class Kind {
            directoryCreationFailed,
            iCloudUnavailable
        };

        // `description` is the file system's own text.
        static StoreError directoryCreationFailed(const std::string& description);
        static StoreError iCloudUnavailable();

        Kind kind() const { return kind_; }
        const std::string& description() const { return description_; }
        // Case and description; the base class has no equality, hence not defaulted.
        friend bool operator==(const StoreError& a, const StoreError& b)
        {
            return a.kind_ == b.kind_ && a.description_ == b.description_;
        }

    private:
        StoreError(Kind kind, std::string description, const std::string& what);
        Kind kind_;
        std::string description_;
    };

    explicit iCloudDriveStore(std::filesystem::path containerURL);
    // The container of the given identifier (a folder of that name, with
    // "." written "~", inside the cloud folder), or the program's default
    // container (the cloud folder itself) when none is given. Throws
    // StoreError iCloudUnavailable when no cloud folder is configured or the
    // identifier cannot name a folder.
    static iCloudDriveStore withContainerIdentifier(const std::optional<std::string>& containerIdentifier);

    const std::filesystem::path& containerURL() const { return containerURL_; }
    // Whether anything exists at the container's path.
    bool isAvailable() const;

    // The folder at `relativePath` inside the container, made with every
    // missing folder above it. Empty pieces ("a//b/", "/a") and "." are
    // skipped; a ".." piece is refused, so no path leaves the container.
    // Throws StoreError directoryCreationFailed.
    std::filesystem::path ensureFolder(std::string_view relativePath) const;
    std::filesystem::path backupsFolder() const;
    std::filesystem::path recordingsFolder() const;
    std::filesystem::path modelsFolder() const;

private:
    std::filesystem::path containerURL_;
};

} // namespace vondrel
