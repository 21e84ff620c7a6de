#include "VondrelCore/Records/NotesContent.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kFields{
    jsonField("typed", &NotesContent::typed),
    jsonField("enhanced", &NotesContent::enhanced),
    jsonField("enhancedOriginal", &NotesContent::enhancedOriginal),
};

} // namespace

void to_json(platform::Json& json, const NotesContent& notes) { kFields.encode(json, notes); }

void appendJson(std::string& out, const NotesContent& notes) { kFields.append(out, notes); }

void from_json(const platform::Json& json, NotesContent& notes) { kFields.decode(json, notes); }

void readJson(platform::JsonReader& reader, NotesContent& notes) { kFields.read(reader, notes); }

} // namespace vondrel
