/*
 * Reads a folder listing into entries, keeping the answer's order. A wrong overall shape throws,
 * while an object of an unfamiliar kind is skipped, so the result can be shorter than the array.
 */
#include "Platform/Hub/HubTreeEntry.h"

namespace platform {

std::vector<HubTreeEntry> HubTreeEntry::listFromJson(const Json& json)
{
    if (!json.is_array())
        throw JsonError("The folder listing is not a JSON array.");
    std::vector<HubTreeEntry> entries;
    for (const auto& object : json) {
        if (!object.is_object())
            throw JsonError("The folder listing holds an entry that is not an object.");
        const auto path = object.find("path");
        const auto type = object.find("type");
        // The end checks come first because short-circuiting keeps the later tests from
        // dereferencing a missing member.
        if (path == object.end() || type == object.end() || !path->is_string() || !type->is_string())
            continue;
        HubTreeEntry entry;
        entry.path = path->get<std::string>();
        if (*type == "file")
            entry.type = Type::file;
        else if (*type == "directory")
            entry.type = Type::directory;
        else
            continue;
        // A size that is missing or not an integer leaves the field empty and keeps the entry.
        if (const auto size = object.find("size"); size != object.end() && size->is_number_integer())
            entry.size = size->get<int64_t>();
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace platform
