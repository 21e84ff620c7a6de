/*
 * Loads the tokenizers' JSON tables and checks their shape element by element while copying them
 * into maps and sets. Each loader parses the whole file, passes the root through requireTableKind,
 * and stores names under key(), the same folding that find applies to its argument. A wrong type
 * throws, so a caller gets a full table or none.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieTokenTable.h"

#include "ZerrantAudio/TTS/Magpie/MagpieError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/JsonError.h"
#include "Platform/Values/Utf8.h"

#include <limits>

namespace zerrant::MagpieTokenTable {

namespace {

platform::Json readTableJson(const std::filesystem::path& file) { return platform::parseJson(platform::readFile(file)); }

// Returns the reference it was given, so it can sit inside a range-for; the Json behind it must be
// a named object that outlives the loop.
const platform::Json& requireTableKind(const platform::Json& json, bool array, const std::filesystem::path& file)
{
    if (array ? !json.is_array() : !json.is_object())
        throw platform::JsonError(file.filename().string() + ": expected a JSON " + (array ? "array" : "object"));
    return json;
}

std::string tableStringValue(const platform::Json& json, const std::filesystem::path& file)
{
    if (!json.is_string())
        throw platform::JsonError(file.filename().string() + ": expected a string");
    // Ill-formed UTF-8 reads as U+FFFD, as text arguments do.
    return platform::decodeLossy(json.get<std::string>());
}

} // namespace

std::string key(std::string_view text)
{
    // ASCII text is already in NFC. Otherwise e followed by U+0301 becomes the single character
    // U+00E9.
    if (platform::isAscii(text))
        return std::string(text);
    return platform::composed(text);
}

Token2Id loadToken2Id(const std::filesystem::path& file)
{
    // Checked ahead of reading so that an absent file gets its own error, unlike in the other
    // loaders.
    if (!std::filesystem::exists(file))
        throw MagpieError::tokenizerDataMissing(file.stem().string(), file.filename().string());
    const auto json = readTableJson(file);
    Token2Id table;
    for (const auto& [token, value] : requireTableKind(json, false, file).items()) {
        if (!value.is_number_integer())
            throw platform::JsonError(file.filename().string() + ": the id of '" + token + "' is not an integer");
        // Unsigned values are compared as uint64_t because a huge one would turn negative as
        // int64_t and seem small. 2147483647 fits, 2147483648 does not.
        const bool fits = value.is_number_unsigned()
            ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
            : value.get<int64_t>() >= std::numeric_limits<int32_t>::min()
                && value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!fits)
            throw MagpieError::invalidConstants("token id of '" + token + "' in " + file.filename().string() + " is outside 32 bits");
        // Two spellings that fold to one key share an entry, and the later one wins.
        table[key(platform::decodeLossy(token))] = static_cast<int32_t>(value.get<int64_t>());
    }
    return table;
}

StringLists readStringLists(const std::filesystem::path& file)
{
    const auto json = readTableJson(file);
    StringLists table;
    for (const auto& [name, value] : requireTableKind(json, false, file).items()) {
        std::vector<std::string> list;
        // List elements are decoded but not folded with key(); only the names are.
        for (const auto& element : requireTableKind(value, true, file))
            list.push_back(tableStringValue(element, file));
        table[key(platform::decodeLossy(name))] = std::move(list);
    }
    return table;
}

Strings readStrings(const std::filesystem::path& file)
{
    const auto json = readTableJson(file);
    Strings table;
    for (const auto& [name, value] : requireTableKind(json, false, file).items())
        table[key(platform::decodeLossy(name))] = tableStringValue(value, file);
    return table;
}

StringSet readStringSet(const std::filesystem::path& file)
{
    const auto json = readTableJson(file);
    StringSet set;
    for (const auto& element : requireTableKind(json, true, file))
        set.insert(key(tableStringValue(element, file)));
    return set;
}

} // namespace zerrant::MagpieTokenTable
