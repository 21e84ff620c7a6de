#pragma once

#include "Platform/Values/Uuid.h"

#include <filesystem>

// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
class TestFolder {
public:
    TestFolder()
        : path_(std::filesystem::temp_directory_path() / ("vondrel-test-" + platform::Uuid::random().toString()))
    {
        std::filesystem::create_directories(path_);
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
