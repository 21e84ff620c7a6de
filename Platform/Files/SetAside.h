#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace platform {

// Moves a file that cannot be read out of the way, to
// "<name>.unreadable-<UTC time>" beside it (with "-2", "-3"… when taken), so
// that nothing replaces it and a person can still look at it. Returns the
// new location; throws FileError naming `what` ("library file").
std::filesystem::path setAsideUnreadable(
    const std::filesystem::path& file, std::chrono::system_clock::time_point now, std::string_view what);

// The first free "<file>.<label>", "<file>.<label>-2", … beside `file`: where
// a file that a fresh copy replaces is kept, since it may be the only copy
// its owner has.
std::filesystem::path freeAsideName(const std::filesystem::path& file, std::string_view label);

} // namespace platform
