#pragma once

#include "VondrelMac/Environment/LibraryStorage.h"
#include "VondrelMac/Records/LibraryContents.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vondrel {

// A library file that could not be read or decoded.
class LibraryFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The library file "vondrel-data.json" in the recordings folder: one compact
// JSON object, dates as seconds since 2001, UUIDs upper-case, "/" escaped.
namespace LibraryFile {

inline constexpr const char* fileName = "vondrel-data.json";

std::filesystem::path location(const std::filesystem::path& folder);

// The document for `contents`, audio paths relative to `folder` where they
// lie inside it. Throws platform::JsonError (a number that is not finite).
std::string encode(const LibraryContents& contents, const std::filesystem::path& folder);
// All or nothing: throws LibraryFileError on any missing required key or
// value of the wrong type; map entries whose keys do not parse are dropped.
LibraryContents decode(std::string_view document, const std::filesystem::path& folder);
// The two readers behind decode, apart for the tests that hold them to each
// other. In one pass: nothing for a document it refuses, which is any that
// decode refuses and the rare one it leaves to the tree (a map with two keys
// for one entry); `document` gains the parser's spare capacity. Through a
// tree: decode's rules, and its error texts, at several times the memory.
std::optional<LibraryContents> decodeInOnePass(std::string& document, const std::filesystem::path& folder);
LibraryContents decodeThroughTree(std::string_view document, const std::filesystem::path& folder);

// Creates the folder and replaces the file atomically; throws
// platform::FileError or platform::JsonError.
void write(const std::filesystem::path& folder, const LibraryContents& contents);
// Nothing when the folder holds no library file; throws LibraryFileError when
// it cannot be read or decoded.
std::optional<LibraryContents> read(const std::filesystem::path& folder);
// read() or what a test puts in its place.
using Reader = LibraryStorage::Reader;

// Moves an unreadable library file out of the way, to
// "vondrel-data.json.unreadable-<UTC time>", so that no save replaces it.
// Returns the new location; throws platform::FileError.
std::filesystem::path setAside(const std::filesystem::path& folder, std::chrono::system_clock::time_point now);

// The stored form of an audio path: relative to the folder when it lies
// inside it (the folder's path followed by "/" is a prefix), else absolute.
std::string storedPath(const std::filesystem::path& file, const std::filesystem::path& folder);
// The audio path a stored value stands for: absolute values as they are,
// others inside the folder. Nothing for a relative value that climbs out
// with "..".
std::optional<std::filesystem::path> resolvedPath(std::string_view stored, const std::filesystem::path& folder);
// Whether `file` lies inside `folder` once both are resolved (".." and
// symbolic links followed): the only audio files the program may delete.
bool liesInside(const std::filesystem::path& file, const std::filesystem::path& folder);
// A speaker-id key: an optional sign and one or more ASCII digits within the
// 64-bit range.
std::optional<int64_t> speakerID(std::string_view key);

} // namespace LibraryFile

} // namespace vondrel
