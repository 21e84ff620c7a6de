#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace vondrel {

// The file a retrieval store reads at its first operation rather than when
// it is made, so that the read happens under the store's lock and off the
// GUI thread, and nothing entered meanwhile is lost.
class PendingStoreFile {
public:
    PendingStoreFile() = default;
    explicit PendingStoreFile(std::filesystem::path file)
        : file_(std::move(file))
    {
    }

    // The first call reads the file, when it exists, through `read`; a read
    // that throws is logged and leaves the store as it was. Later calls do
    // nothing.
    void take(const std::function<void(const std::filesystem::path&)>& read);
    // The file is not to be read any more (the store was emptied or loaded).
    void drop() { file_.reset(); }

private:
    std::optional<std::filesystem::path> file_;
};

} // namespace vondrel
