#include "VondrelCore/Records/NotesContent.h"

namespace vondrel {

void to_json(platform::Json& json, const NotesContent& notes)
{
    json = platform::Json::object();
    json["typed"] = notes.typed;
    platform::setOptional(json, "enhanced", notes.enhanced);
    platform::setOptional(json, "enhancedOriginal", notes.enhancedOriginal);
}

void from_json(const platform::Json& json, NotesContent& notes)
{
    notes.typed = platform::requiredValue<std::string>(json, "typed");
    notes.enhanced = platform::optionalValue<std::string>(json, "enhanced");
    notes.enhancedOriginal = platform::optionalValue<std::string>(json, "enhancedOriginal");
}

} // namespace vondrel
