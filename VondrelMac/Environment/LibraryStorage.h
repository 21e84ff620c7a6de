#pragma once

#include "VondrelMac/Records/LibraryContents.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace vondrel {

class LibraryEncoder;
struct LibrarySnapshot;

// How the library file in the recordings folder is read and written: the
// library's own reader and writer in the program, a test's that holds or
// fails them in its place.
namespace LibraryStorage {

// The contents of the library file in `folder`; none when the folder holds
// none. Throws when it cannot be read or decoded.
using Reader = std::function<std::optional<LibraryContents>(const std::filesystem::path& folder)>;

// Puts a snapshot into the folder's library file, on the library writer's
// thread (tests slow it down or make it fail).
using FileWrite = std::function<void(LibraryEncoder&, const LibrarySnapshot&, const std::filesystem::path& folder)>;

} // namespace LibraryStorage

} // namespace vondrel
