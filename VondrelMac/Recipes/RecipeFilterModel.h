#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

class RecipeListModel;

// The recipe sheet's cards: the stored recipes of the chosen category tab
// (RecipeListRules::shows), in the library's order, with their roles.
class RecipeFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("VondrelMac/Knowledge/RecipeListModel.h")
    Q_PROPERTY(vondrel::RecipeListModel* recipes READ recipes WRITE setRecipes NOTIFY recipesChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit RecipeFilterModel(QObject* parent = nullptr);

    RecipeListModel* recipes() const;
    void setRecipes(RecipeListModel* recipes);
    const QString& category() const { return category_; }
    void setCategory(const QString& category);
    int count() const { return rowCount(); }

signals:
    void recipesChanged();
    void categoryChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString category_;
};

} // namespace vondrel
