#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The tables the Magpie tokenizers read. Keys are held in NFC and looked up
// through key(), so canonically equivalent strings match.
namespace zerrant::MagpieTokenTable {

using Token2Id = std::unordered_map<std::string, int32_t>;
using StringLists = std::unordered_map<std::string, std::vector<std::string>>;
using Strings = std::unordered_map<std::string, std::string>;
using StringSet = std::unordered_set<std::string>;

// The NFC form of a key.
std::string key(std::string_view text);

// A missing file is MagpieError::tokenizerDataMissing(stem, file name); a
// read or decoding failure passes on; an id outside int32 is invalidConstants.
Token2Id loadToken2Id(const std::filesystem::path& file);
// Objects of string → [string] and string → string, and an array of
// strings; read and decoding failures pass on (JsonError, file errors).
StringLists readStringLists(const std::filesystem::path& file);
Strings readStrings(const std::filesystem::path& file);
StringSet readStringSet(const std::filesystem::path& file);

template <typename Map>
const typename Map::mapped_type* find(const Map& map, std::string_view text)
{
    const auto it = map.find(key(text));
    return it == map.end() ? nullptr : &it->second;
}

} // namespace zerrant::MagpieTokenTable
