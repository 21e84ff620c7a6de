/*
 * Stateless helpers for the recipe sheet: tab matching, run button state and the texts around it.
 * Apart from the clipboard copy, each answer depends only on the arguments.
 */
#include "VondrelMac/Recipes/RecipeListRules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vondrel {

QStringList RecipeListRules::categories()
{
    return {allCategories(), QStringLiteral("General"), QStringLiteral("Sales"), QStringLiteral("Engineering")};
}

bool RecipeListRules::shows(const QString& recipeCategory, const QString& selectedCategory)
{
    // With "General" selected, a recipe stored as "general" stays hidden, though "All" still shows
    // it.
    return selectedCategory == allCategories() || recipeCategory == selectedCategory;
}

bool RecipeListRules::isActive(bool runsHere, const QString& activeRecipeID, const QString& recipeID)
{
    // Without the empty check, an empty active id would match a card whose own id is empty.
    return runsHere && !activeRecipeID.isEmpty() && activeRecipeID == recipeID;
}

bool RecipeListRules::canRun(const QString& recordingID, bool active)
{
    return !recordingID.isEmpty() && !active;
}

QString RecipeListRules::runHelp(const QString& recordingID, const QString& recipeName)
{
    if (recordingID.isEmpty())
        return QStringLiteral("Select a recording first");
    return QStringLiteral("Run ") + recipeName + QStringLiteral(" on this recording");
}

QString RecipeListRules::targetLine(const QVariant& recordingTitle)
{
    // A null from QML arrives as a null variant and undefined as an invalid one; both mean that no
    // recording is selected.
    if (recordingTitle.isNull() || !recordingTitle.isValid())
        return QStringLiteral("No recording selected");
    return QStringLiteral("On \u201C") + recordingTitle.toString() + QStringLiteral("\u201D");
}

void RecipeListRules::copyToClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace vondrel
