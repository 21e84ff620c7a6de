#pragma once

#include "Platform/Values/Json.h"

#include <optional>
#include <string>

namespace vondrel {

// The notes of one recording; the only record whose fields change in place.
struct NotesContent {
    std::string typed;
    // The AI notes as shown and edited.
    std::optional<std::string> enhanced;
    // The AI notes exactly as generated.
    std::optional<std::string> enhancedOriginal;

    bool operator==(const NotesContent&) const = default;
};

void to_json(platform::Json& json, const NotesContent& notes);
// The text of writeJson(to_json), written straight into `out`.
void appendJson(std::string& out, const NotesContent& notes);
// "typed" is required; throws platform::JsonError.
void from_json(const platform::Json& json, NotesContent& notes);
// from_json's rules over a document read in one pass.
void readJson(platform::JsonReader& reader, NotesContent& notes);

} // namespace vondrel
