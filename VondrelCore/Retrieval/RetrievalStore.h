#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace vondrel {

// What the vector store and the chunk store share in this build: one
// instance each for the process, loaded once from its file. Reading the
// files arrives with the retrieval subsystem; until then load() fails and
// the store stays empty, as it does for an unreadable file.
class RetrievalStore {
public:
    virtual ~RetrievalStore() = default;

    // Replaces the store's content with the file's; throws and leaves the
    // content unchanged when the file cannot be read or decoded.
    virtual void load(const std::filesystem::path& file)
    {
        throw std::runtime_error("Reading " + file.filename().string() + " is not available in this build yet.");
    }

    virtual size_t count() const { return 0; }
};

} // namespace vondrel
