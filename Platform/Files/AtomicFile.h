#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces `path` with `contents` so that readers see the old file or the new
// one, never a mix: the data goes to a temporary file in the same folder, is
// flushed to disk, then renamed over the destination. The folder is created
// when missing. Throws FileError; on failure the old file is untouched and
// the temporary file removed.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& contents);

// Reads a whole file; throws FileError.
std::string readFile(const std::filesystem::path& path);
std::vector<uint8_t> readFileBytes(const std::filesystem::path& path);

namespace detail {
using RenameFunction = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
// The same write with the final rename replaced (tests fail it on purpose).
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents, const RenameFunction& rename);
} // namespace detail

} // namespace platform
