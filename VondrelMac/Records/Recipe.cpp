#include "VondrelMac/Records/Recipe.h"

#include "VondrelCore/Text/CanonicalText.h"

namespace vondrel {

bool Recipe::operator==(const Recipe& other) const
{
    return id == other.id && canonicallyEqual(name, other.name) && canonicallyEqual(icon, other.icon)
        && canonicallyEqual(prompt, other.prompt) && canonicallyEqual(category, other.category)
        && isBuiltIn == other.isBuiltIn && createdAt == other.createdAt;
}

void to_json(platform::Json& json, const Recipe& recipe)
{
    json = platform::Json::object();
    json["id"] = recipe.id;
    json["name"] = recipe.name;
    json["icon"] = recipe.icon;
    json["prompt"] = recipe.prompt;
    json["category"] = recipe.category;
    json["isBuiltIn"] = recipe.isBuiltIn;
    json["createdAt"] = recipe.createdAt;
}

void from_json(const platform::Json& json, Recipe& recipe)
{
    recipe.id = platform::requiredValue<platform::Uuid>(json, "id");
    recipe.name = platform::requiredValue<std::string>(json, "name");
    recipe.icon = platform::requiredValue<std::string>(json, "icon");
    recipe.prompt = platform::requiredValue<std::string>(json, "prompt");
    recipe.category = platform::requiredValue<std::string>(json, "category");
    recipe.isBuiltIn = platform::requiredValue<bool>(json, "isBuiltIn");
    recipe.createdAt = platform::requiredValue<platform::Date>(json, "createdAt");
}

} // namespace vondrel
