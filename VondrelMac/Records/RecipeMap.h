#pragma once

#include "VondrelMac/Records/Recipe.h"

#include <QVariantMap>

#include <optional>

namespace vondrel {

// A recipe as QML holds it: the map of its stored form (the library file's
// keys and values, createdAt in seconds since 2001-01-01).
QVariantMap recipeMap(const Recipe& recipe);
// nullopt for a map the stored form does not accept (a key missing, a value
// of the wrong kind).
std::optional<Recipe> recipeFromMap(const QVariantMap& map);

} // namespace vondrel
