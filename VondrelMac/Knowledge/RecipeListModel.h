#pragma once

#include "VondrelMac/Records/Recipe.h"

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// The stored recipes as a list model, a row per recipe in the library's
// order. Roles: id, name, icon, prompt, category, isBuiltIn and createdAt
// (seconds since 2001-01-01). A recipe edited in place announces its own
// row; added or removed recipes reset the list, which is short.
class RecipeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The recipes belong to AppState.knowledge")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        IconRole,
        PromptRole,
        CategoryRole,
        IsBuiltInRole,
        CreatedAtRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRecipes(std::vector<Recipe> recipes);
    int count() const { return static_cast<int>(recipes_.size()); }
    // The stored form (recipeMap) of the recipe with that id; empty for none.
    Q_INVOKABLE QVariantMap recipeWithID(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<Recipe> recipes_;
};

} // namespace vondrel
