#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <string>

namespace vondrel {

// A saved prompt run against a meeting. Built-in recipes are recognised by name.
struct Recipe {
    platform::Uuid id;
    std::string name;
    // A symbol name.
    std::string icon;
    std::string prompt;
    std::string category;
    bool isBuiltIn = false;
    platform::Date createdAt;

    // Every field, text by canonical equivalence: hence not defaulted.
    bool operator==(const Recipe& other) const;
};

void to_json(platform::Json& json, const Recipe& recipe);
// Every key is required; throws platform::JsonError.
void from_json(const platform::Json& json, Recipe& recipe);

} // namespace vondrel
