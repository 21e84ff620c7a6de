#include "VondrelMac/Knowledge/RecipeListModel.h"

#include "VondrelMac/Records/RecipeMap.h"

#include <QString>

#include <algorithm>

namespace vondrel {

void RecipeListModel::setRecipes(std::vector<Recipe> recipes)
{
    const size_t old = recipes_.size();
    const bool sameRows = recipes.size() == old
        && std::equal(recipes_.begin(), recipes_.end(), recipes.begin(), [](const Recipe& a, const Recipe& b) { return a.id == b.id; });
    if (sameRows) {
        for (size_t row = 0; row < old; ++row) {
            if (recipes_[row] == recipes[row])
                continue;
            recipes_[row] = std::move(recipes[row]);
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed);
        }
        return;
    }
    beginResetModel();
    recipes_ = std::move(recipes);
    endResetModel();
    if (recipes_.size() != old)
        emit countChanged();
}

QVariantMap RecipeListModel::recipeWithID(const QString& id) const
{
    const auto uuid = platform::Uuid::fromString(id.toStdString());
    const auto found = std::find_if(recipes_.begin(), recipes_.end(), [&](const Recipe& r) { return r.id == uuid; });
    return found == recipes_.end() ? QVariantMap() : recipeMap(*found);
}

int RecipeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RecipeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Recipe& recipe = recipes_[static_cast<size_t>(index.row())];
    switch (role) {
    case IdRole: return QString::fromStdString(recipe.id.toString());
    case NameRole: return QString::fromStdString(recipe.name);
    case IconRole: return QString::fromStdString(recipe.icon);
    case PromptRole: return QString::fromStdString(recipe.prompt);
    case CategoryRole: return QString::fromStdString(recipe.category);
    case IsBuiltInRole: return recipe.isBuiltIn;
    case CreatedAtRole: return platform::secondsSinceReferenceDate(recipe.createdAt);
    default: return {};
    }
}

QHash<int, QByteArray> RecipeListModel::roleNames() const
{
    return {{IdRole, "id"}, {NameRole, "name"}, {IconRole, "icon"}, {PromptRole, "prompt"}, {CategoryRole, "category"},
        {IsBuiltInRole, "isBuiltIn"}, {CreatedAtRole, "createdAt"}};
}

} // namespace vondrel
