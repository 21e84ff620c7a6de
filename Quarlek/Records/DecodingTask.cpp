/*
 * Writes a task as an object with a single key and reads it back by looking that key up in the
 * table of names, so both directions share one spelling.
 */
#include "Quarlek/Records/DecodingTask.h"

#include <string>

namespace quarlek {

void to_json(platform::Json& json, DecodingTask task)
{
    json = platform::Json::object();
    json[std::string(description(task))] = platform::Json::object();
}

void from_json(const platform::Json& json, DecodingTask& task)
{
    if (!json.is_object())
        platform::throwUnexpected(json, "an object");
    std::optional<DecodingTask> found;
    int known = 0;
    for (const auto& [key, value] : json.items()) {
        if (auto candidate = DecodingTasks::names.fromRawValue(key)) {
            ++known;
            if (!value.is_object())
                platform::throwUnexpected(value, "an object for the key \"" + key + "\"");
            found = candidate;
        }
    }
    // Both tests are needed: size alone would accept one unknown key, and known alone would accept
    // a known key beside an unknown one. Once they pass, `found` holds a value and can be
    // dereferenced.
    if (known != 1 || json.size() != 1)
        throw platform::JsonError("Invalid number of keys found, expected one.");
    task = *found;
}

} // namespace quarlek
