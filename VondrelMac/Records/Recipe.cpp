/*
 * Compares recipes and converts them to and from JSON, with one field table serving both
 * directions so that writing and reading use the same keys.
 */
#include "VondrelMac/Records/Recipe.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Values/JsonFields.h"

namespace vondrel {

using platform::canonicallyEqual;

namespace {

using platform::jsonField;

// These keys are in saved library files and also in the maps QML holds. Renaming one makes
// existing files fail to decode, as every key is required.
constexpr platform::JsonFields kRecipeFields{
    jsonField("id", &Recipe::id),
    jsonField("name", &Recipe::name),
    jsonField("icon", &Recipe::icon),
    jsonField("prompt", &Recipe::prompt),
    jsonField("category", &Recipe::category),
    jsonField("isBuiltIn", &Recipe::isBuiltIn),
    jsonField("createdAt", &Recipe::createdAt),
};

} // namespace

bool Recipe::operator==(const Recipe& other) const
{
    // Binding every field stops the build when one is added and not compared.
    const auto& [otherID, otherName, otherIcon, otherPrompt, otherCategory, otherIsBuiltIn, otherCreatedAt] = other;
    // Under canonical equivalence a precomposed "é" equals "e" plus a combining accent, which a
    // byte comparison would tell apart.
    return id == otherID && canonicallyEqual(name, otherName) && canonicallyEqual(icon, otherIcon)
        && canonicallyEqual(prompt, otherPrompt) && canonicallyEqual(category, otherCategory)
        && isBuiltIn == otherIsBuiltIn && createdAt == otherCreatedAt;
}

void to_json(platform::Json& json, const Recipe& recipe) { kRecipeFields.encode(json, recipe); }

void from_json(const platform::Json& json, Recipe& recipe) { kRecipeFields.decode(json, recipe); }

} // namespace vondrel
