#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

// A local path as the text of its file URL ("file:///tmp/a%20b.wav"), and
// back. Reading gives nothing for text that is no valid URL or names no
// local file.
std::string fileURLString(const std::filesystem::path& path);
std::optional<std::filesystem::path> pathFromFileURLString(std::string_view text);

} // namespace vondrel
