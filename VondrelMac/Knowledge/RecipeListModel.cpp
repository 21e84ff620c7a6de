/*
 * Turns each recipe into a map of field values for its row and keeps the records themselves for
 * lookups by id. One table of roles and keys serves reading, naming and comparing the fields, so
 * its keys must match those that setRecipes puts into the map.
 */
#include "VondrelMac/Knowledge/RecipeListModel.h"

#include "Platform/Values/Date.h"
#include "VondrelMac/Records/RecipeMap.h"

#include <QString>

#include <algorithm>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& recipeRoles()
{
    using M = RecipeListModel;
    static const QHash<int, QByteArray> roles = {{M::IdRole, "id"}, {M::NameRole, "name"}, {M::IconRole, "icon"},
        {M::PromptRole, "prompt"}, {M::CategoryRole, "category"}, {M::IsBuiltInRole, "isBuiltIn"},
        {M::CreatedAtRole, "createdAt"}};
    return roles;
}

} // namespace

void RecipeListModel::setRecipes(std::vector<Recipe> recipes)
{
    // Replaced before the rows, so that a handler of the row signals that calls recipeWithID
    // already searches the new records.
    recipes_ = std::move(recipes);
    QVariantList items;
    items.reserve(static_cast<qsizetype>(recipes_.size()));
    for (const Recipe& recipe : recipes_)
        items << QVariantMap{{"id", QString::fromStdString(recipe.id.toString())},
            {"name", QString::fromStdString(recipe.name)}, {"icon", QString::fromStdString(recipe.icon)},
            {"prompt", QString::fromStdString(recipe.prompt)}, {"category", QString::fromStdString(recipe.category)},
            {"isBuiltIn", recipe.isBuiltIn}, {"createdAt", platform::secondsSinceReferenceDate(recipe.createdAt)}};
    setItems(items);
}

QVariantMap RecipeListModel::recipeWithID(const QString& id) const
{
    const auto uuid = platform::Uuid::fromString(id.toStdString());
    // Compares Uuid values in the stored records; the rows hold the id only as text.
    const auto found = std::find_if(recipes_.begin(), recipes_.end(), [&](const Recipe& r) { return r.id == uuid; });
    return found == recipes_.end() ? QVariantMap() : recipeMap(*found);
}

QVariant RecipeListModel::data(const QModelIndex& index, int role) const
{
    return fieldData(index, role, recipeRoles());
}

QHash<int, QByteArray> RecipeListModel::roleNames() const
{
    return recipeRoles();
}

QList<int> RecipeListModel::changedRoles(const QVariant& before, const QVariant& after) const
{
    // A field missing from the table would change without its role being reported.
    return changedFieldRoles(before, after, recipeRoles());
}

} // namespace vondrel
