/*
 * A proxy over the recipe list that lets through the rows matching the chosen category. The
 * decision is left to RecipeListRules::shows, and changes to the visible rows are forwarded as
 * countChanged so that bindings on count stay current.
 */
#include "VondrelMac/Recipes/RecipeFilterModel.h"

#include "VondrelMac/Knowledge/RecipeListModel.h"
#include "VondrelMac/Recipes/RecipeListRules.h"

namespace vondrel {

RecipeFilterModel::RecipeFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
    , category_(RecipeListRules::allCategories())
{
    // count is read from rowCount and has no stored value, so the proxy's own row signals have to
    // drive its notification.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &RecipeFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &RecipeFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RecipeFilterModel::countChanged);
}

RecipeListModel* RecipeFilterModel::recipes() const
{
    // Null when no source is set or the source is of another type.
    return qobject_cast<RecipeListModel*>(sourceModel());
}

void RecipeFilterModel::setRecipes(RecipeListModel* recipes)
{
    if (recipes == this->recipes())
        return;
    setSourceModel(recipes);
    emit recipesChanged();
    emit countChanged();
}

void RecipeFilterModel::setCategory(const QString& category)
{
    if (category == category_)
        return;
    // The new category must be in place before invalidateFilter, because filterAcceptsRow reads
    // it.
    category_ = category;
    invalidateFilter();
    emit categoryChanged();
    emit countChanged();
}

bool RecipeFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return RecipeListRules::shows(row.data(RecipeListModel::CategoryRole).toString(), category_);
}

} // namespace vondrel
