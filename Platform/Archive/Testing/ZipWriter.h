#pragma once

#include <filesystem>
#include <list>
#include <string>

typedef struct zip zip_t;

namespace platform::testsupport {

// Writes a zip archive for a test: files with Unix permissions, folders and
// symbolic links, under any name given (hostile ones included), in the
// order they are added.
class ZipWriter {
public:
    explicit ZipWriter(const std::filesystem::path& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    ZipWriter& file(const std::string& name, const std::string& contents, unsigned mode = 0644);
    ZipWriter& folder(const std::string& name);
    ZipWriter& symbolicLink(const std::string& name, const std::string& target);
    // Writes the archive; throws std::runtime_error.
    void close();

private:
    void add(const std::string& name, const std::string& contents, unsigned typeAndMode);

    std::filesystem::path path_;
    zip_t* archive_ = nullptr;
    // libzip reads the data when the archive is closed.
    std::list<std::string> contents_;
};

} // namespace platform::testsupport
