/*
 * Two scope guards for tests: one owns a new temporary folder, the other overrides an environment
 * variable. Both undo their change in the destructor, so it also happens when a test leaves early.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vondrel::test {

// A fresh folder under /tmp, removed with everything in it at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vondrel-core-XXXXXX").string();
        // A throwing constructor means the destructor never runs, so it can rely on a real path.
        if (!::mkdtemp(pattern.data()))
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        // A test may have taken away the folder's permissions, which would block the deletion.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for one scope, then puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value)
        : name_(name)
    {
        // Copied into a string before setenv, which may invalidate getenv's pointer. An unset
        // variable stays nullopt and is unset again, unlike an empty one.
        if (const char* old = std::getenv(name))
            previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (previous_)
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace vondrel::test
