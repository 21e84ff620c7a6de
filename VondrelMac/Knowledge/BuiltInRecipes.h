#pragma once

#include "VondrelMac/Records/Recipe.h"

#include <vector>

namespace vondrel {

// The six recipes the program ships, built once per process on first use
// (fresh ids, that moment as their creation time).
const std::vector<Recipe>& builtInRecipes();

// Appends each built-in recipe whose name no recipe marked built-in carries
// (exact comparison); nothing already in the list changes.
void mergeBuiltInRecipes(std::vector<Recipe>& recipes);

} // namespace vondrel
