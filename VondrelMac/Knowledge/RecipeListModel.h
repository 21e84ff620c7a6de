#pragma once

#include "VondrelCore/Panes/IdentifiedRowsModel.h"
#include "VondrelMac/Records/Recipe.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// The stored recipes as a list model, a row per recipe in the library's
// order. Roles: id, name, icon, prompt, category, isBuiltIn and createdAt
// (seconds since 2001-01-01). An update changes only what changed: rows are
// inserted, removed and moved by recipe id, and a recipe edited in place
// announces its own row alone.
// (The base is named in full so that QML's type tools find it.)
class RecipeListModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The recipes belong to AppState.knowledge")

public:
    enum Role {
        IdRole = ItemRole + 1,
        NameRole,
        IconRole,
        PromptRole,
        CategoryRole,
        IsBuiltInRole,
        CreatedAtRole,
    };

    using IdentifiedRowsModel::IdentifiedRowsModel;

    void setRecipes(std::vector<Recipe> recipes);
    // The stored form (recipeMap) of the recipe with that id; empty for none.
    Q_INVOKABLE QVariantMap recipeWithID(const QString& id) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> changedRoles(const QVariant& before, const QVariant& after) const override;

private:
    // As stored: the rows hold them in their QML forms.
    std::vector<Recipe> recipes_;
};

} // namespace vondrel
