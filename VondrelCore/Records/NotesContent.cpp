/*
 * Codes notes as JSON through one field table shared by the four functions, so the tree and text
 * forms use the same keys.
 */
#include "VondrelCore/Records/NotesContent.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

// The strings are the stored keys: renaming one would leave notes already saved under the old key
// unread.
constexpr platform::JsonFields kNotesContentFields{
    jsonField("typed", &NotesContent::typed),
    jsonField("enhanced", &NotesContent::enhanced),
    jsonField("enhancedOriginal", &NotesContent::enhancedOriginal),
};

} // namespace

void to_json(platform::Json& json, const NotesContent& notes) { kNotesContentFields.encode(json, notes); }

void appendJson(std::string& out, const NotesContent& notes) { kNotesContentFields.append(out, notes); }

void from_json(const platform::Json& json, NotesContent& notes) { kNotesContentFields.decode(json, notes); }

void readJson(platform::JsonReader& reader, NotesContent& notes) { kNotesContentFields.read(reader, notes); }

} // namespace vondrel
