#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces `path` with `contents` so that readers see the old file or the new
// one, never a mix (see ReplacementFile): the data is written beside it,
// flushed to disk, then put in place at once. The folder is created when
// missing. Throws FileError; on failure the old file is untouched and
// nothing else is left.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& contents);

// Reads a whole file; throws FileError. The string holds at least
// `spareCapacity` bytes of capacity beyond the file (for parsers that read
// past the end), so that it need not be copied to gain them.
std::string readFile(const std::filesystem::path& path, std::size_t spareCapacity = 0);
std::vector<uint8_t> readFileBytes(const std::filesystem::path& path);

} // namespace platform
