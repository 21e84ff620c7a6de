#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The recipe sheet's rules: its category tabs and which recipes each shows,
// which card is running, when a card's run button works and what it says.
// Ids are UUID text, empty for none. The one action is the copy of a
// result onto the clipboard.
class RecipeListRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "All", then the categories of the built-ins.
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(QString allCategories READ allCategories CONSTANT)

public:
    using QObject::QObject;

    static QStringList categories();
    static QString allCategories() { return QStringLiteral("All"); }

    // "All" shows every recipe; a tab shows the recipes of exactly its
    // category (letter case counts).
    Q_INVOKABLE static bool shows(const QString& recipeCategory, const QString& selectedCategory);
    // The card of the recipe a run on the sheet's recording is working on.
    Q_INVOKABLE static bool isActive(bool runsHere, const QString& activeRecipeID, const QString& recipeID);
    Q_INVOKABLE static bool canRun(const QString& recordingID, bool active);
    // The run button's tooltip, also its accessible description.
    Q_INVOKABLE static QString runHelp(const QString& recordingID, const QString& recipeName);
    // The header's line naming the recording the run buttons use: its title
    // (null for none).
    Q_INVOKABLE static QString targetLine(const QVariant& recordingTitle);

    // Clears the clipboard, then puts the text on it as plain text.
    Q_INVOKABLE static void copyToClipboard(const QString& text);
};

} // namespace vondrel
