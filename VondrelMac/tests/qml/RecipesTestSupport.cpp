/*
 * Lets QML tests use the clipboard, read recipe names back from the library file and restore the
 * starting recipes, working through the AppState it is given.
 */
#include "VondrelMac/tests/qml/RecipesTestSupport.h"

#include "VondrelMac/Knowledge/KnowledgeArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Records/LibraryContents.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/State/AppState.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vondrel {

RecipesTestSupport::RecipesTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

QString RecipesTestSupport::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

void RecipesTestSupport::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QStringList RecipesTestSupport::recipeNamesInLibraryFile() const
{
    auto& library = state_.library();
    // Waits for pending saves, so the file read next holds the latest recipes.
    library.finishSavingLibrary();
    const auto contents = LibraryFile::read(library.recordingsDirectory());
    QStringList names;
    // An unreadable library and one without recipes both give an empty list.
    if (contents && contents->recipes)
        for (const auto& recipe : *contents->recipes)
            names << QString::fromStdString(recipe.name);
    return names;
}

void RecipesTestSupport::reset()
{
    // The built-ins as shipped (an edit renames one), nothing of the user's.
    auto& knowledge = state_.knowledge();
    // Emptied before the merge, so edited built-ins don't survive it.
    state_.library().setRecipes({});
    knowledge.mergeBuiltInRecipes();
    knowledge.setRecipeOutputByRecording({});
    state_.library().save();
    // Waits, so the next test finds the restored recipes on disk.
    state_.library().finishSavingLibrary();
}

} // namespace vondrel
